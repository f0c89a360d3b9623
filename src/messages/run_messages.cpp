// The layouts of the run's messages. Blocks that hold numbers are fixed-column records; the
// progress and node error lines are free-form console lines.
#include "messages/run_messages.h"

#include <charconv>

#include "messages/console_line.h"
#include "records/fixed_format.h"

namespace tides {

void append_position_block(std::string& out, float xout, float yout) {
    using namespace layout;
    static const FixedFormat format = record_break() + record_break() +
                                      text(position_block_mark) + record_break() +
                                      blanks(5) + real_fixed(11, 6) + text(" E LONGITUDE , ") + real_fixed(11, 6) +
                                      text(" N LATITUDE") + record_break() + record_break();
    const FieldValue values[] = {xout, yout};
    write_layout(out, format, values);
}

void append_warning_block(std::string& out, float aemin) {
    using namespace layout;
    static const FixedFormat format =
        record_break() + record_break() + record_break() + text(outside_warning_mark) +
        text(outside_warning_rest) + record_break() + text(" CHECK THE") +
        text(" LONGITUDE AND LATITUDE FOR THIS LOCATION") + text(" PROGRAM WILL ESTIMATE NEAREST ELEMENT") +
        record_break() + text(" THE") + text(" PROXIMITY INDEX FOR THIS LOCATION EQUALS ") + real_exponent(15, 6);
    const FieldValue values[] = {aemin};
    write_layout(out, format, values);
}

void append_element_report(std::string& out, std::int32_t nne, const std::int32_t (&nn)[3]) {
    using namespace layout;
    static const FixedFormat format = text(element_report_mark) + blanks(1) + integer_field(8) +
                                      record_break() + blanks(5) + text(" WHICH IS MADE UP OF NODES ") +
                                      repeat(3, integer_field(8)) + record_break() + record_break();
    const FieldValue values[] = {nne, nn[0], nn[1], nn[2]};
    write_layout(out, format, values);
}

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
