// Conversion and combination of node rows.
#include "harmonics/node_phasors.h"

#include <algorithm>

#include "harmonics/angles.h"

namespace tides {

void rows_to_phasors(float* values, std::size_t pairs) {
    for (std::size_t p = 0; p < pairs; ++p) {
        // Both values are read before either is overwritten. The pass must run once per row, since
        // a second would take real and imaginary parts for amplitude and degrees.
        const Phasor phasor = node_phasor(values[2 * p], degrees_to_radians(values[2 * p + 1]));
        values[2 * p] = phasor.r;
        values[2 * p + 1] = phasor.i;
    }
}

namespace {

AmplitudePhase combine(const float* s1, const float* s2, const float* s3, std::size_t at, const Weights& w) {
    return amplitude_phase(
        weighted_sum({s1[at], s1[at + 1]}, {s2[at], s2[at + 1]}, {s3[at], s3[at + 1]}, w));
}

}  // namespace

ResultEntry interpolate_entry(const float* s1, const float* s2, const float* s3, const Weights& w) {
    // Offsets 0, 2 and 4 start the elevation, east and north pairs; at offset 4, combine reads
    // floats 4 and 5 of each row.
    const AmplitudePhase e = combine(s1, s2, s3, 0, w);
    const AmplitudePhase u = combine(s1, s2, s3, 2, w);
    const AmplitudePhase v = combine(s1, s2, s3, 4, w);
    return {e.amp, e.pha, u.amp, u.pha, v.amp, v.pha};
}

}  // namespace tides
