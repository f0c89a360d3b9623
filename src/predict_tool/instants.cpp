// The count of a range allows a relative 1e-12 for an end that the steps reach only up to
// their rounding.
#include "predict_tool/instants.h"

#include <algorithm>
#include <cmath>

#include "failures/file_failure.h"
#include "predict/utc_time.h"
#include "predict_tool/run_file_input.h"
#include "predict_tool/table_lines.h"

namespace tides::predict_tool {

Instants read_instants(const Options& o) {
    Instants in;
    if (o.times_file.empty()) {
        in.start = *o.start;
        in.step = *o.step;
        in.count = static_cast<std::size_t>(std::floor((*o.end - *o.start) / *o.step * (1 + 1e-12))) + 1;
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
                              ": expected a time in UTC such as 2026-01-01T00:00Z, found \"" + std::string(line) + "\"");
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
