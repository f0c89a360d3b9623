// Harmonic interpolation: for every constituent the three slots' amplitude and phase pairs are
// taken as phasors, weighted by the position's weights, summed, and turned back into an
// amplitude and a phase from 0 to 360 degrees by the arc cosine of real part over amplitude.
// The sequential path (interpolate_position, from the harmonics of one load) and the fast path (from
// phasors computed once per node) share node_phasor, weighted_sum and amplitude_phase, so both
// give the same bits.
#pragma once

#include <cstdint>

#include "harmonics/result_table.h"
#include "input/constituent_database.h"
#include "locate/node_order.h"

namespace tides {

struct Phasor {
    float r;
    float i;
};

// amp cos(pha), amp sin(pha), the phase in radians.
Phasor node_phasor(float amp, float pha);

// (p1 w1 + p2 w2) + p3 w3, each part on its own.
inline Phasor weighted_sum(Phasor p1, Phasor p2, Phasor p3, const Weights& w) {
    return {(p1.r * w.sta1 + p2.r * w.sta2) + p3.r * w.sta3, (p1.i * w.sta1 + p2.i * w.sta2) + p3.i * w.sta3};
}

// Amplitude and phase in degrees of a combined phasor (zero amplitude gives phase 0).
struct AmplitudePhase {
    float amp;
    float pha;
};
AmplitudePhase amplitude_phase(Phasor total);

// Fills entries (1 .. nhc, i) of the results.
void interpolate_position(std::int32_t i, std::int32_t nhc, const NodeHarmonics& harmonics, const Weights& w,
                          ResultTable& results);

}  // namespace tides
