// Layouts of tides.out. The header's labels end in the last columns of the fields below them.
// A data line has a fixed length, so it is composed directly from its fields instead of through
// the general layout writer (a test holds the two to the same bytes), and a window of lines has
// a known length: its lines are rendered in parallel straight into their places in the window.
// The position part of a line costs about a quarter of a line: it is rendered once and copied in
// every table for as many positions as a fixed budget of memory holds, and anew in every table
// for the positions beyond.
#include "results/results_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "render/amplitude_phase_render.h"
#include "render/field_render.h"
#include "records/fixed_format.h"
#include "parallel/parallel_for.h"
#include "parallel/appending_thread.h"

namespace tides {

void write_results_header(TextOutput& tides_out) {
    using namespace layout;
    static_assert(results_header_mark_record == 3 && results_header_records == 6);
    static const FixedFormat layout1 = record_break() + record_break() + blanks(8) + text(results_header_mark) +
                                       blanks(13) + text("Elevation") + blanks(16) + text("East Velocity") +
                                       blanks(12) + text("North Velocity");
    static const FixedFormat layout2 =
        blanks(11) + text("Name/") + blanks(8) + repeat(3, blanks(6) + text("Amplitude     Phase"));
    static const FixedFormat layout3 =
        blanks(5) + text("Lon") + blanks(10) + text("Lat") + blanks(12) + text("(m)") + blanks(8) + text("(deg)") +
        repeat(2, blanks(9) + text("(m/s)") + blanks(6) + text("(deg)")) + record_break();
    std::string out;
    write_layout(out, layout1, {});
    write_layout(out, layout2, {});
    write_layout(out, layout3, {});
    tides_out.append(out);
}

char* render_position_prefix(char* out, float xout, float yout) {
    static_assert(longitude_columns.first == 2);
    *out++ = ' ';
    out = render_fixed(out, xout, coordinate_width, coordinate_decimals);
    std::memset(out, ' ', coordinate_gap);
    out += coordinate_gap;
    out = render_fixed(out, yout, coordinate_width, coordinate_decimals);
    std::memset(out, ' ', coordinate_gap);
    return out + coordinate_gap;
}

char* render_data_line(char* out, const char* prefix, const Harmonic& entry) {
    std::memcpy(out, prefix, data_line_prefix);
    out += data_line_prefix;
    static_assert(amplitude_width == 12 && amplitude_digits == 5 && amplitude_gap == 2 && phase_width == 8 &&
                  phase_decimals == 3 && quantity_columns == amplitude_phase_columns);
    for (std::size_t q = 0; q < quantity_count; ++q) {
        if (q > 0) {
            std::memset(out, ' ', quantity_gap);
            out += quantity_gap;
        }
        out = render_amplitude_phase(out, entry.quantities[q].amp, entry.quantities[q].pha);
    }
    return out;  // the closing three blanks end the record and are not written
}

void write_constituent_tables(TextOutput& tides_out, const PointList& points, const ConstituentTable& constituents,
                              const ConstituentRows& rows, int threads, const TableBatches& batches) {
    using namespace layout;
    static const FixedFormat heading_layout =
        record_break() + record_break() + blanks(static_cast<int>(heading_name_columns.first - 1)) +
        text_field(static_cast<int>(heading_name_columns.width())) + record_break();
    if (constituents.nhc < 1) return;
    const std::size_t nhc = static_cast<std::size_t>(constituents.nhc);
    const std::size_t nout = static_cast<std::size_t>(std::max(points.nout, 0));
    constexpr std::size_t line = data_line_bytes;
    const std::size_t per_task = std::max<std::size_t>(batches.lines_per_task, 1);
    const std::size_t per_window =
        per_task * std::max<std::size_t>(batches.tasks_per_thread, 1) * static_cast<std::size_t>(std::max(threads, 1));

    // The position parts of the first positions' lines, rendered in the first table and copied in
    // the others; the positions beyond are rendered again in every table, so that the memory
    // kept stays a constant however many positions there are.
    const std::size_t kept = std::min(nout, batches.kept_prefixes);
    std::vector<char> prefixes(kept * data_line_prefix);
    // Two windows: the threads render one while the writer appends the other.
    std::string windows[2];
    std::size_t filling = 0;
    AppendingThread writer([&tides_out](std::string_view bytes) { tides_out.append(bytes); },
                           threads > 1 && tides_out.is_regular_file());
    std::string heading;
    for (std::size_t k = 0; k < nhc; ++k) {
        heading.clear();
        const FieldValue name[] = {std::string_view(constituents.name[k + 1])};
        write_layout(heading, heading_layout, name);
        // Every window but the last of a table is full, and the heading opens the first.
        std::size_t first = 0;
        do {
            const std::size_t n = std::min(per_window, nout - first);
            const std::size_t lead = first == 0 ? heading.size() : 0;
            std::string& window = windows[filling];
            window.resize(lead + n * line);
            std::copy(heading.begin(), heading.begin() + static_cast<std::ptrdiff_t>(lead), window.begin());
            const std::size_t tasks = (n + per_task - 1) / per_task;
            parallel_for(tasks, threads, [&](std::size_t t) {
                thread_local std::vector<Harmonic> entries;
                const std::size_t from = first + t * per_task;
                const std::size_t count = std::min(first + n, from + per_task) - from;
                entries.resize(count);
                rows(static_cast<std::int32_t>(k + 1), static_cast<std::int32_t>(from + 1),
                     static_cast<std::int32_t>(count), entries.data());
                char* out = window.data() + lead + (from - first) * line;
                char own[data_line_prefix];
                for (std::size_t j = 0; j < count; ++j) {
                    const std::size_t at = from + j;
                    char* prefix = at < kept ? prefixes.data() + at * data_line_prefix : own;
                    if (k == 0 || at >= kept) render_position_prefix(prefix, points.xout[at + 1], points.yout[at + 1]);
                    out = render_data_line(out, prefix, entries[j]);
                    *out++ = '\n';
                }
            });
            writer.hand_over(window);
            filling = 1 - filling;
            first += n;
        } while (first < nout);
    }
    writer.finish();
}

}  // namespace tides
