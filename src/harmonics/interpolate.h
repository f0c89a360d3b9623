// Harmonic interpolation: for every constituent the three slots' amplitude and phase pairs are
// taken as phasors, weighted by the position's weights, summed, and turned back into an
// amplitude and a phase from 0 to 360 degrees by the arc cosine of real part over amplitude.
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
