// Layouts of tides.out. The header's labels end in the last columns of the fields below them.
#include "output/results_file.h"

#include "records/fixed_format.h"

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
    std::string& out = tides_out.buffer();
    write_layout(out, layout1, {});
    write_layout(out, layout2, {});
    write_layout(out, layout3, {});
    tides_out.maybe_flush();
}

void write_constituent_tables(TextOutput& tides_out, const PointList& points, const ConstituentTable& constituents,
                              const ResultTable& results) {
    using namespace layout;
    static const FixedFormat heading = record_break() + record_break() + blanks(1) + text_field(10) + record_break();
    static const FixedFormat data_line = blanks(1) + real_fixed(11, 6) + blanks(2) + real_fixed(11, 6) + blanks(2) +
                                         repeat(3, real_exponent(12, 5) + blanks(2) + real_fixed(8, 3) + blanks(3));
    std::string& out = tides_out.buffer();
    for (std::int32_t k = 1; k <= constituents.nhc; ++k) {
        const FieldValue name[] = {std::string_view(constituents.name[static_cast<std::size_t>(k)])};
        write_layout(out, heading, name);
        for (std::int32_t i = 1; i <= points.nout; ++i) {
            const ResultEntry r = results.get(k, i);
            const FieldValue values[] = {points.xout[static_cast<std::size_t>(i)],
                                         points.yout[static_cast<std::size_t>(i)],
                                         r.etamp, r.etpha, r.utamp, r.utpha, r.vtamp, r.vtpha};
            write_layout(out, data_line, values);
            tides_out.maybe_flush();
        }
    }
}

}  // namespace tides
