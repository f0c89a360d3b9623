// tides.in: the input is the whole file, held in memory (reading from a file, a leading
// byte-order mark among it, is left to the designs target), read by read_point_list record by
// record (the reference design) and with the table of blank-separated records parsed at once on
// 3 threads (the fast design). Both must give the same positions bit for bit, the same echo in
// tides.dia and the same failure, and a failure must be one clean diagnostic line naming a line
// of the file.
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "input/point_list.h"
#include "failures/file_failure.h"
#include "records/record_input.h"
#include "output/text_output.h"

namespace {

struct Read {
    tides::PointList points;
    std::string echo;
    std::optional<std::string> failure;
};

Read read(std::string_view text, const tides::TableReading& reading) {
    Read result;
    const tides_fuzz::MemoryFile echo("");
    try {
        tides::TextOutput dia = tides::TextOutput::create(echo.name());
        try {
            tides::RecordInput in("tides.in", text, 0);
            tides::read_point_list(in, dia, result.points, reading);
        } catch (const tides::FileFailure& failure) {
            result.failure = failure.what();
        }
        dia.close();
    } catch (const tides::FileFailure& failure) {
        tides_fuzz::fail(std::string("the echo could not be written: ") + failure.what());
    }
    result.echo = echo.content();
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Read one_by_one = read(text, tides::TableReading::record_by_record());
    const Read fast = read(text, tides::TableReading::whole_table(3));
    if (one_by_one.failure) tides_fuzz::check_diagnostic(*one_by_one.failure, "tides.in", tides_fuzz::line_count(text));
    tides_fuzz::check(one_by_one.failure == fast.failure, "failures differ: " + one_by_one.failure.value_or("none") +
                                                              " / " + fast.failure.value_or("none"));
    tides_fuzz::check(one_by_one.points.nout == fast.points.nout, "counts differ");
    tides_fuzz::check(one_by_one.points.xout.size() == fast.points.xout.size() &&
                          one_by_one.points.yout.size() == fast.points.yout.size(),
                      "numbers of positions differ");
    for (std::size_t i = 0; i < one_by_one.points.xout.size(); ++i) {
        tides_fuzz::check(tides_fuzz::same_float(one_by_one.points.xout[i], fast.points.xout[i]) &&
                              tides_fuzz::same_float(one_by_one.points.yout[i], fast.points.yout[i]),
                          "position " + std::to_string(i) + " differs");
    }
    tides_fuzz::check(one_by_one.echo == fast.echo, "echoes differ");
    return 0;
}
