// The yearly node-factor convention of published tide tables: within each calendar year (UTC,
// 1 January 00:00 up to the next) every constituent keeps the node factor f and the nodal phase
// u of the middle of that year, the instant halfway between the year's 1 January 00:00 and the
// next one's, and its argument is the equilibrium argument V + u of that instant advanced at the
// constituent's mean speed. A year's curve is thus a reference frame (tide_model.h) held at
// mid-year; each instant is predicted on the curve of its own year, so a series steps by a few
// millimetres at a year's end. The at-each-instant convention is the astronomical model itself.
// Relies on tide_model.h, extremes.h, nodal.h and utc_time.h.
#pragma once

#include <cstddef>
#include <span>

#include "predict/extremes.h"
#include "predict/tide_model.h"

namespace tides::predict {

enum class NodalConvention { instant, yearly };

// The calendar year (UTC) holding the instant; 1 January 00:00 belongs to the year it starts.
int calendar_year(double unix_seconds);

// 1 January 00:00 UTC of the year, and the middle of the year as above (2 July 12:00 in a
// common year, 2 July 00:00 in a leap year).
double year_start(int year);
double mid_year(int year);

// The curve of one calendar year of an astronomical model: a reference model whose time is
// mid_year(year), with f and V + u of that instant and the constituents' mean speeds.
TideModel yearly_model(const TideModel& model, int year);

// The model's curve for the instant's own year under the convention: the model itself for
// `instant`, yearly_model(model, calendar_year(t)) for `yearly`. A reference model has no
// yearly curve (it holds its own fixed factors): asking for one throws std::invalid_argument.
TideModel convention_model(const TideModel& model, NodalConvention convention, double unix_seconds);

// The phase frame of `times` under the convention: phase_frame() of the model for `instant`,
// each row from its own year's curve for `yearly` (times in any order).
void convention_frame(const TideModel& model, NodalConvention convention, std::span<const double> times,
                      PhaseFrame& frame);

// As predict() of harmonic_sum.h under the yearly convention: each time on its own year's
// curve, in any order of times.
void predict_yearly(const TideModel& model, std::span<const double> times, std::size_t npos, const double* amp,
                    const double* pha, double* out);

// As find_extremes() of extremes.h under the yearly convention, for positions' components a
// and b: the range cut at each year's end, each part searched on its own year's curve, so
// every high and low water is a turning point of its year's curve (none is made by the step
// at a year's end).
void find_extremes_yearly(const TideModel& model, const ExtremeSearch& search, std::size_t npos, const double* a,
                          const double* b, std::vector<std::vector<Extreme>>& out);

}  // namespace tides::predict
