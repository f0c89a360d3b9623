// The tidal datums of positions over an epoch of whole calendar years (by default 1983 to
// 2001, 19 years, which spans the 18.61-year cycle of the lunar node), from the predicted tide
// of their constants. All levels are in metres relative to the mean level of the constants
// (the tide is a sum of cosines with no constant term, so MSL = 0 by construction):
//   HAT, LAT    the highest high water and the lowest low water of the epoch, each refined
//               to the turning point of the curve (turning_points.h), not a grid sample;
//   MHW, MLW    the means of all high and of all low waters of the epoch;
//   MHHW, MLLW  the means over the tidal days of the epoch of each day's higher high and
//               lower low water; tidal days are 24.84 hours (the mean lunar day) counted from
//               the epoch's start, the partial day at the end left out; a day with one high
//               (low) water has it as its higher high (lower low); a day with none (possible
//               where the tide is diurnal and slower than the lunar day) does not count;
//   MTL = (MHW + MLW) / 2, DTL = (MHHW + MLLW) / 2, GT = MHHW - MLLW, MN = MHW - MLW,
//   DHQ = MHHW - MHW, DLQ = MLW - MLLW;
//   MHWS, MLWS  MSL plus and minus the sum of the M2 and S2 amplitudes, where both are among
//               the constituents (NaN otherwise).
// A high water is a maximum of the predicted elevation and a low water a minimum: the
// turning points, with double and flat extremes treated as turning_points.h says (each
// maximum of a double high water counts; a stand without a turning point does not). The
// epoch runs from 1 January 00:00 UTC of its first year to 1 January 00:00 of the year after
// its last. The node factors and nodal phases follow the convention asked: at each instant
// (recomputed exactly at the start of each day and interpolated within it, rotating_frame.h)
// or those of the middle of each calendar year (yearly_nodal.h). Without the seasonal
// constituents (Sa, Ssa) HAT and LAT bound the astronomical tide only.
//
// Positions are independent: a call takes many and fills one Datums each, sharing the
// phasors of the grid among them; calls from several threads on separate positions are safe
// and give the same bits as one call. Memory: the phasors of a block of days, and a few
// numbers a position. Relies on turning_points.h and rotating_frame.h.
#pragma once

#include <cstddef>

#include "predict/tide_model.h"
#include "predict/yearly_nodal.h"

namespace tides::predict {

struct DatumEpoch {
    int first_year = 1983, last_year = 2001;  // whole years, inclusive
};

struct Datums {
    double HAT, MHHW, MHW, MTL, DTL, MLW, MLLW, LAT, GT, MN, DHQ, DLQ, MHWS, MLWS;
    double MSL = 0.0;
    std::size_t high_waters = 0, low_waters = 0;  // of the whole epoch
    std::size_t days_with_high = 0, days_with_low = 0, tidal_days = 0;
};

// The tidal days of an epoch: whole lunar days from its start.
constexpr double tidal_day_seconds = 24.84 * 3600.0;

// For positions 0 .. npos - 1 with amplitudes and phases amp, pha (npos x nhc, row by row, in
// the model's constituent order; degrees, Greenwich phase lag), or with the components
// a = A cos G, b = A sin G in the same layout. Throws std::invalid_argument for an epoch
// whose last year is before its first, and for the yearly convention on a reference model.
void compute_datums(const TideModel& model, NodalConvention nodal, const DatumEpoch& epoch, std::size_t npos,
                    const double* amp, const double* pha, Datums* out);
void compute_datums_from_components(const TideModel& model, NodalConvention nodal, const DatumEpoch& epoch,
                                    std::size_t npos, const double* a, const double* b, Datums* out);

}  // namespace tides::predict
