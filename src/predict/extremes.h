// High and low waters: the turning points of positions' predicted elevation within a time
// range, found on the rotating frame of the range's days (rotating_frame.h) by the
// turning-point scan (turning_points.h): the elevation and its rate at every grid instant from
// the same phasors, advanced from instant to instant by rotation rather than by new cosines,
// and each turning point refined on the Taylor series of the elevation about its interval's
// start. The grid runs from the UTC midnight at or before the range's start, one step of an
// hour (or less, for constituents faster than the quarter-diurnal ones) through whole days;
// double and flat extremes are treated as turning_points.h says. Relies on harmonic_sum.h.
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
    double start = 0.0, end = 0.0;  // the range: turning points after start, up to end
};

// For positions 0 .. npos - 1, whose components a and b (to_components) are npos x nhc, row
// by row, appends each one's extremes in time order to out[i], out having npos entries.
// Memory: the phasors of a block of up to 32 days, whatever the range, and a few numbers a
// position.
void find_extremes(const TideModel& model, const ExtremeSearch& search, std::size_t npos, const double* a,
                   const double* b, std::vector<std::vector<Extreme>>& out);

}  // namespace tides::predict
