// Layouts of tides.out. The header's labels end in the last columns of the fields below them.
// A data line has a fixed length, so it is composed directly from its fields instead of through
// the general layout writer (a test holds the two to the same bytes); the position part of the
// line is the same in every table and is rendered once per position.
#include "output/results_file.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "render/field_render.h"
#include "records/fixed_format.h"
#include "parallel/parallel_for.h"
#include "records/placed_output.h"

namespace tides {

void write_results_header(TextOutput& tides_out) {
    using namespace layout;
    static const FixedFormat layout1 = record_break() + record_break() + blanks(8) + text("Constituent") +
                                       blanks(13) + text("Elevation") + blanks(16) + text("East Velocity") +
                                       blanks(12) + text("North Velocity");
    static const FixedFormat layout2 =
        blanks(11) + text("Name/") + blanks(8) + repeat(3, blanks(6) + text("Amplitude     Phase"));
    static const FixedFormat layout3 = blanks(5) + text("Lon") + blanks(10) + text("Lat") + blanks(12) + text("(m)") +
                                       blanks(8) + text("(deg)") +
                                       repeat(2, blanks(9) + text("(m/s)") + blanks(6) + text("(deg)")) +
                                       record_break();
    std::string out;
    write_layout(out, layout1, {});
    write_layout(out, layout2, {});
    write_layout(out, layout3, {});
    tides_out.append(out);
}

char* render_position_prefix(char* out, float xout, float yout) {
    *out++ = ' ';
    out = render_fixed(out, xout, 11, 6);
    *out++ = ' ';
    *out++ = ' ';
    out = render_fixed(out, yout, 11, 6);
    *out++ = ' ';
    *out++ = ' ';
    return out;
}

char* render_data_line(char* out, const char* prefix, const Harmonic& entry) {
    std::memcpy(out, prefix, data_line_prefix);
    out += data_line_prefix;
    for (std::size_t q = 0; q < quantity_count; ++q) {
        if (q > 0) {
            std::memset(out, ' ', 3);
            out += 3;
        }
        out = render_exponent(out, entry.quantities[q].amp, 12, 5);
        *out++ = ' ';
        *out++ = ' ';
        out = render_fixed(out, entry.quantities[q].pha, 8, 3);
    }
    return out;  // the closing three blanks end the record and are not written
}

void write_constituent_tables(TextOutput& tides_out, const PointList& points, const ConstituentTable& constituents,
                              const ResultRows& rows, int threads) {
    using namespace layout;
    static const FixedFormat heading_layout =
        record_break() + record_break() + blanks(1) + text_field(10) + record_break();
    if (constituents.nhc < 1) return;
    const std::size_t nhc = static_cast<std::size_t>(constituents.nhc);
    const std::size_t nout = static_cast<std::size_t>(std::max(points.nout, 0));
    constexpr std::size_t line = data_line_length + 1;
    std::vector<std::string> headings(nhc);
    for (std::size_t k = 0; k < nhc; ++k) {
        const FieldValue name[] = {std::string_view(constituents.name[k + 1])};
        write_layout(headings[k], heading_layout, name);
    }

    constexpr std::size_t batch = 1024;
    const std::size_t batches = (nout + batch - 1) / batch;
    std::vector<char> prefixes(nout * data_line_prefix);
    parallel_for(batches, threads, [&](std::size_t b) {
        for (std::size_t i = b * batch; i < std::min(nout, (b + 1) * batch); ++i) {
            render_position_prefix(prefixes.data() + i * data_line_prefix, points.xout[i + 1], points.yout[i + 1]);
        }
    });
    auto render_lines = [&](char* out, std::size_t first, std::size_t n, const Harmonic* entries, std::size_t k) {
        for (std::size_t j = 0; j < n; ++j) {
            out = render_data_line(out, prefixes.data() + (first + j) * data_line_prefix, entries[j * nhc + k]);
            *out++ = '\n';
        }
    };

    std::optional<PlacedOutput> placed = PlacedOutput::at_end_of(tides_out);
    if (!placed) {
        // In order: every entry first, then table after table.
        std::vector<Harmonic> entries(nout * nhc);
        parallel_for(batches, threads, [&](std::size_t b) {
            const std::size_t first = b * batch;
            rows(static_cast<std::int32_t>(first + 1), static_cast<std::int32_t>(std::min(nout, first + batch) - first),
                 entries.data() + first * nhc);
        });
        std::string text;
        for (std::size_t k = 0; k < nhc; ++k) {
            tides_out.append(headings[k]);
            for (std::size_t first = 0; first < nout; first += batch) {
                const std::size_t n = std::min(nout, first + batch) - first;
                text.resize(n * line);
                render_lines(text.data(), first, n, entries.data() + first * nhc, k);
                tides_out.append(text);
            }
        }
        return;
    }

    // Table k starts with its heading at table_start[k]; line i (from 0) follows at i lines on.
    std::vector<std::int64_t> table_start(nhc + 1);
    table_start[0] = placed->start();
    for (std::size_t k = 0; k < nhc; ++k) {
        table_start[k + 1] = table_start[k] + static_cast<std::int64_t>(headings[k].size() + nout * line);
    }
    for (std::size_t k = 0; k < nhc; ++k) {
        if (int error = placed->write_at(table_start[k], headings[k]); error != 0) placed->fail_with(error);
    }
    // Each batch is rendered and written by the thread that takes it; the first failed batch
    // in order is the one reported.
    std::vector<int> errors(batches, 0);
    parallel_for(batches, threads, [&](std::size_t b) {
        thread_local std::vector<Harmonic> entries;
        thread_local std::string text;
        const std::size_t first = b * batch;
        const std::size_t n = std::min(nout, first + batch) - first;
        entries.resize(n * nhc);
        rows(static_cast<std::int32_t>(first + 1), static_cast<std::int32_t>(n), entries.data());
        text.resize(n * line);
        for (std::size_t k = 0; k < nhc && errors[b] == 0; ++k) {
            render_lines(text.data(), first, n, entries.data(), k);
            errors[b] = placed->write_at(table_start[k] + static_cast<std::int64_t>(headings[k].size() + first * line), text);
        }
    });
    for (int error : errors) {
        if (error != 0) placed->fail_with(error);
    }
    placed->end_at(table_start[nhc]);
}

}  // namespace tides
