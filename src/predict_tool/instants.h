// The instants of tides_predict's series: the regular range of --start, --end and --step, or
// the lines of a --times file (one instant in UTC a line; blank lines and lines beginning with
// '#' are passed over), refused with the file, the line and what was expected; every instant
// a whole second, as the outputs write them.
#pragma once

#include <cstddef>
#include <vector>

#include "predict_tool/command_line.h"

namespace tides::predict_tool {

struct Instants {
    double start = 0, step = 0;
    std::size_t count = 0;
    std::vector<double> listed;  // the file's instants; empty for a range
    double at(std::size_t j) const { return listed.empty() ? start + static_cast<double>(j) * step : listed[j]; }
};

Instants read_instants(const Options& o);

// The range the extremes are sought in: the range given, or from the earliest to the latest
// instant listed.
void extremes_range(const Options& o, const Instants& instants, double& start, double& end);

}  // namespace tides::predict_tool
