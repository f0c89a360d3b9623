// Every instant is a whole second (the command line and the file refuse fractions), and every
// whole second of the years the times may name is exact in a double, far below 2^53, so the
// count of a range is exact in integers and start + j step is exactly the j-th instant.
#include "predict_tool/instants.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "failures/file_failure.h"
#include "predict/utc_time.h"
#include "predict_tool/run_file_input.h"
#include "predict_tool/table_lines.h"

namespace tides::predict_tool {

Instants read_instants(const Options& o) {
    Instants in;
    if (o.times_file.empty() && !o.step) {  // the extremes alone: their range, no series
        in.start = *o.start;
        return in;
    }
    if (o.times_file.empty()) {
        in.start = *o.start;
        in.step = *o.step;
        const double span = *o.end - *o.start;
        in.count =
            *o.step > span
                ? 1
                : static_cast<std::size_t>(static_cast<std::int64_t>(span) / static_cast<std::int64_t>(*o.step)) + 1;
        return in;
    }
    RecordInput file;
    open_records(file, o.times_file);
    std::string_view line;
    while (file.next(line)) {
        line = trim_blanks(line);
        if (line.empty() || line.front() == '#') continue;
        const auto t = predict::parse_utc_time(line);
        if (!t)
            throw FileFailure(o.times_file + ":" + std::to_string(file.line()) +
                              ": expected a time in UTC such as 2026-01-01T00:00Z, found \"" + std::string(line) +
                              "\"");
        if (!whole_seconds(*t))
            throw FileFailure(o.times_file + ":" + std::to_string(file.line()) + ": " + std::string(fraction_refusal) +
                              ", found \"" + std::string(line) + "\"");
        in.listed.push_back(*t);
    }
    if (in.listed.empty()) throw FileFailure(o.times_file + ": no instant in it");
    in.count = in.listed.size();
    return in;
}

void extremes_range(const Options& o, const Instants& instants, double& start, double& end) {
    start = o.start.value_or(0.0);
    end = o.end.value_or(0.0);
    if (!instants.listed.empty()) {
        start = *std::min_element(instants.listed.begin(), instants.listed.end());
        end = *std::max_element(instants.listed.begin(), instants.listed.end());
    }
}

}  // namespace tides::predict_tool
