// High and low waters: the turning points of a position's predicted elevation within a time
// range. The rate dq/dt is sampled on a grid (10 minutes by default, shorter than half the
// period of any constituent up to the eighth-diurnal ones), and every change of its sign is
// refined by bisection on the exact rate to under a second. Within one grid interval each
// phase is taken as its value at the interval's start plus speed times the offset: the
// nodal phases move by less than 2e-4 degrees in 10 minutes (a few micrometres of a metre's
// tide), so the refined time is that of the predicted curve's turning point to well within a
// second. Relies on harmonic_sum.h.
#pragma once

#include <cstddef>
#include <vector>

#include "predict/harmonic_sum.h"

namespace tides::predict {

struct Extreme {
    double time;       // seconds since 1970-01-01T00:00:00Z
    double elevation;  // the predicted elevation there
    bool high;         // high water (a maximum), else low water
};

struct ExtremeSearch {
    double start = 0.0, end = 0.0;  // the range; turning points at start itself are not counted
    double grid = 600.0;            // seconds between rate samples
    double resolution = 0.5;        // bisection stops below this width (seconds)
};

// For positions 0 .. npos - 1, whose components a and b (to_components) are npos x nhc, row
// by row, appends each one's extremes in time order to out[i], out having npos entries.
// Memory: one frame block of up to 1024 grid instants, whatever the range.
void find_extremes(const TideModel& model, const ExtremeSearch& search, std::size_t npos, const double* a,
                   const double* b, std::vector<std::vector<Extreme>>& out);

}  // namespace tides::predict
