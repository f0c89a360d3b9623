// The phasors z_k = f_k e^(i phase_k) of a model's constituents on a regular grid of instants
// through whole UTC days, made without a cosine per instant: at the start of every day f and
// the phase are taken exactly (at that instant, or from the day's yearly curve), and also at
// the day's end on the same curve; the steps within the day multiply the start's phasor by
// the fixed complex ratio r_k = (z_end / z_start)^(1 / steps), its modulus the steps' root of
// the ratio of the node factors and its angle the steps' share of the phase's advance. A day
// is thus a geometric interpolation between two exact phasors, which differs from the exact
// curve by the curvature of f and u within a day (below 1e-9 of the amplitude), and the
// rounding of at most a day's chain of complex products (about steps x 1e-16) stays far
// below 0.1 mm before the next exact anchor. The phasors are shared by every position, so
// they are made once per block of days for all the positions of a call.
// Relies on tide_model.h and yearly_nodal.h.
#pragma once

#include <cstddef>
#include <vector>

#include "predict/tide_model.h"
#include "predict/yearly_nodal.h"

namespace tides::predict {

// The grid: instants start + n * 86400 / steps_per_day, start a UTC midnight.
struct DayGrid {
    double start = 0.0;
    std::size_t steps_per_day = 24;
    double step() const { return 86400.0 / static_cast<double>(steps_per_day); }
};

// Phasors of the instants of days first_day .. first_day + days - 1 and the instant that ends
// them (days * steps_per_day + 1 instants): zr[k * ninstants + j], zi likewise. The ending
// instant is the next day's start taken on the last day's curve, so that every interval of
// the frame lies on one curve; under the yearly convention a frame should therefore not
// span a year's end (the next frame starts at that instant on the new year's curve).
struct RotatingFrame {
    std::size_t nhc = 0, ninstants = 0;
    std::size_t first_instant = 0;  // grid index of instant 0
    std::vector<double> zr, zi;
};

void rotating_frame(const TideModel& model, NodalConvention convention, const DayGrid& grid, std::size_t first_day,
                    std::size_t days, RotatingFrame& frame);

}  // namespace tides::predict
