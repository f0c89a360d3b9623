// The layouts of the run's messages. Blocks that hold numbers are fixed-column records; the
// progress and node error lines are free-form console lines.
#include "messages/run_messages.h"

#include <charconv>
#include <cstring>

#include "messages/console_line.h"
#include "records/fixed_format.h"
#include "render/field_render.h"

namespace tides {

namespace {

// Appends `length` characters that `fill` writes from their first place on.
template <class Fill>
void append_fixed(std::string& out, std::size_t length, Fill fill) {
    const std::size_t at = out.size();
    out.resize(at + length);
    fill(out.data() + at);
}

char* put(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

}  // namespace

// The blocks that hold numbers have a fixed length, so each is written straight into its place
// from its texts and fields; a test holds each to the same bytes as its layout through
// write_layout, whose records these are.
void append_position_block(std::string& out, float xout, float yout) {
    static constexpr std::string_view lead = "\n\n";
    static constexpr std::string_view indent = "\n     ";
    static constexpr std::string_view middle = " E LONGITUDE , ";
    static constexpr std::string_view tail = " N LATITUDE\n\n\n";
    constexpr std::size_t length =
        lead.size() + position_block_mark.size() + indent.size() + 11 + middle.size() + 11 + tail.size();
    append_fixed(out, length, [&](char* at) {
        at = render_fixed(put(put(put(at, lead), position_block_mark), indent), xout, 11, 6);
        put(render_fixed(put(at, middle), yout, 11, 6), tail);
    });
}

void append_warning_block(std::string& out, float aemin) {
    static constexpr std::string_view lead = "\n\n\n";
    static constexpr std::string_view rest =
        "\n CHECK THE LONGITUDE AND LATITUDE FOR THIS LOCATION PROGRAM WILL ESTIMATE NEAREST ELEMENT\n"
        " THE PROXIMITY INDEX FOR THIS LOCATION EQUALS ";
    constexpr std::size_t length =
        lead.size() + outside_warning_mark.size() + outside_warning_rest.size() + rest.size() + 15 + 1;
    append_fixed(out, length, [&](char* at) {
        at = put(put(put(put(at, lead), outside_warning_mark), outside_warning_rest), rest);
        *render_exponent(at, aemin, 15, 6) = '\n';
    });
}

void append_element_report(std::string& out, std::int32_t nne, const std::int32_t (&nn)[3]) {
    constexpr std::size_t length = element_report_mark.size() + 1 + 8 + 1 + element_nodes_mark.size() + 3 * 8 + 3;
    append_fixed(out, length, [&](char* at) {
        at = put(put(render_integer(put(put(at, element_report_mark), " "), nne, 8), "\n"), element_nodes_mark);
        for (const std::int32_t node : nn) at = render_integer(at, node, 8);
        put(at, "\n\n\n");
    });
}

// Both numbers have the same type, so swapped arguments would compile and print a misleading
// message. This only appends the text; ending the run is left to the caller.
void append_node_error(std::string& out, std::int32_t sought, std::int32_t found) {
    append_console_line(out, {"ERROR FINDING NODE ", sought, " PROGRAM HAS FOUND", " NODE ", found, " IN ITS PLACE"});
    append_console_line(out, {" PROGRAM WILL NOW BE TERMINATED"});
}

void append_progress(std::string& out, std::string_view line) {
    append_console_line(out, {line});
    append_console_line(out, {" "});
}

void append_closing_lines(std::string& out) {
    append_console_line(out, {" "});
    // Written through a fixed layout because a console line would put a blank before the first
    // asterisk. The layout has no fields, hence the empty value list.
    static const FixedFormat closing_line = layout::text("**** RESULTS HAVE BEEN STORED IN FILE: TIDES.OUT ****");
    write_layout(out, closing_line, {});
}

std::string shortest(float value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string far_from_mesh(std::int64_t i, float x, float y) {
    return "position " + std::to_string(i) + " (longitude " + shortest(x) + ", latitude " + shortest(y) +
           ") lies so far from the mesh that no element's proximity index can be computed for it";
}

}  // namespace tides
