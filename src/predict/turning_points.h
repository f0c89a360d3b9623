// High and low waters of one position on a rotating frame (rotating_frame.h): the turning
// points of its elevation, i.e. the zeros of the time derivative where it changes sign, a
// high water where it goes from positive to zero or negative, a low water the other way.
// The elevation q and its derivative are taken together at every grid instant from the same
// phasors (q = sum Re(z_k conj c_k), c_k = A_k e^(i G_k)); a sign change of the derivative
// between two instants brackets one turning point, and within an interval where the signs
// agree the cubic through the two ends' values and slopes tells whether a close pair (a
// maximum and a minimum, as in a double high water) lies between them. Each bracket is
// refined on the Taylor series of the elevation about the interval's first instant, whose
// coefficients come from the same phasors (the m-th derivative of Re(p e^(i w t)) is
// Re((i w)^m p)), by safeguarded Newton steps on its derivative, then the elevation is the
// series at that time.
//
// The step and the series' degree: the grid's step h is chosen so that the fastest
// constituent turns by at most 60 degrees in a step (one hour for the usual sets up to the
// quarter-diurnal M4 and MN4 near 58 degrees an hour, shorter with M6 or M8), so that the
// derivative of any constituent changes sign at most once per step; the series keeps the
// smallest degree whose first dropped term, (w h)^(m+1) / (m+1)!, is below 1e-7 (degree 10
// at 58 to 60 degrees a step, 8 for semidiurnal and diurnal tides alone), so the refined
// elevation is the curve's to about 0.1 micrometre per metre of the fastest constituent's
// amplitude, and far less for the slower ones. Three Newton steps start from the linear
// interpolation of the derivative. Within a step the phases are taken at their mean speeds;
// the nodal phases' own drift there moves the curve by micrometres.
//
// Double and flat extremes: every sign change of the derivative is a turning point, however
// shallow the dip between two maxima, so a double high water gives two high waters and the
// low water between them; a derivative that touches zero without changing sign (a stand) is no
// turning point. A pair closer than a step is found when the cubic through the step's ends
// shows it and the series confirms it; a dip too shallow for that is not seen, and a step
// whose ends differ in sign is taken to hold one turning point.
// The arithmetic loops are written for the compiler to vectorise and are built for the
// widest vector unit the processor has. Relies on rotating_frame.h and extremes.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "predict/extremes.h"
#include "predict/rotating_frame.h"

namespace tides::predict {

// A turning point is a high or low water: its time, elevation and kind.
using TurningPoint = Extreme;

// What the search needs of the model and the grid, shared by every position.
struct TurningPointSearch {
    std::size_t nhc = 0;
    double step = 3600.0;        // seconds
    std::size_t degree = 0;      // of the Taylor series
    std::vector<double> theta;   // w_k h, radians a step
    std::vector<double> weight;  // [m * nhc + k]: theta_k^m / m!, signed as Re((i theta)^m p) takes it
};

TurningPointSearch turning_point_search(const TideModel& model, const DayGrid& grid);

// The fastest constituent's speed (degrees an hour) over 60 degrees a step, rounded up to
// whole steps a day, at least 24 (one hour).
std::size_t steps_per_day(const TideModel& model);

// A position's constants as the scan takes them: a = A cos G, b = A sin G, ta = theta a,
// tb = theta b, nhc each.
struct PositionTerms {
    std::vector<double> a, b, ta, tb;
};

PositionTerms position_terms(const TurningPointSearch& search, const double* a, const double* b);

// Scratch space of one caller, reused from block to block.
struct ScanBuffers {
    std::vector<double> e, d;                // elevation and scaled derivative h dq/dt per instant
    std::vector<std::int64_t> flags;         // per interval: 1 a sign change, 2 a possible pair
    std::vector<std::uint32_t> flagged, jj;  // flagged intervals; each bracket's first instant
    std::vector<char> paired, keep;          // one of a pair found by the cubic; kept
    std::vector<double> pr, pi, coef, tau;
};

// Appends the turning points of the frame's intervals (instant j to j + 1, j = 0 .. n - 2)
// to `out` in time order; a turning point at the very instant 0 of the frame belongs to the
// interval before it.
void find_turning_points(const RotatingFrame& frame, const DayGrid& grid, const TurningPointSearch& search,
                         const PositionTerms& terms, ScanBuffers& buffers, std::vector<TurningPoint>& out);

}  // namespace tides::predict
