// The tide of one quantity (elevation or a velocity component) as the sum over constituents
//   q(t) = sum_k f_k(t) A_k cos(phase_k(t) - G_k),
// in double precision, with A_k and G_k a position's amplitude and Greenwich phase lag
// (degrees). By cos(a - b) = cos a cos b + sin a sin b the sum is a dot product of the phase
// frame's (f cos, f sin) with the position's (A cos G, A sin G), taken in constituent order,
// so that the same inputs give the same bits however the work is shared out.
// The array entry points take a block of positions at once, for callers holding arrays
// (e.g. a Python module). Relies on tide_model.h.
#pragma once

#include <cmath>
#include <cstddef>
#include <span>

#include "predict/degree.h"
#include "predict/tide_model.h"

namespace tides::predict {

// A harmonic constant as a table gives it: an amplitude and a Greenwich phase lag in degrees.
struct HarmonicConstant {
    double amplitude, phase;
};

// Its components a = A cos G, b = A sin G, the form the sum takes: the one conversion. Inline:
// a reader of tables converts every constant it stores.
struct Components {
    double a, b;
};
inline Components to_components(const HarmonicConstant& constant) {
    return {constant.amplitude * std::cos(constant.phase * degree),
            constant.amplitude * std::sin(constant.phase * degree)};
}

// a[k], b[k] the components of amp[k], pha[k].
void to_components(std::span<const double> amp, std::span<const double> pha, double* a, double* b);

// q at instant j of the frame, for one position's components a, b (nhc each). Inline: it is
// the inner loop of every series, a call per value costs as much as the sum.
inline double sum_at(const PhaseFrame& frame, std::size_t j, const double* a, const double* b) {
    const double* c = frame.fcos.data() + j * frame.nhc;
    const double* s = frame.fsin.data() + j * frame.nhc;
    double q = 0.0;
    for (std::size_t k = 0; k < frame.nhc; ++k) q += c[k] * a[k] + s[k] * b[k];
    return q;
}

// The tide at `times` for `npos` positions: amp and pha are npos x nhc, row by row, in the
// model's constituent order; out is npos x times.size(), row by row, written by the caller's
// buffer and never resized. The frame is built in blocks of instants, so memory stays small
// whatever the number of instants.
void predict(const TideModel& model, std::span<const double> times, std::size_t npos, const double* amp,
             const double* pha, double* out);

}  // namespace tides::predict
