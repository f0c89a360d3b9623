// Each operation is one 32-bit rounding in the order written; sine and cosine come from one
// sincosf call, arc cosine and square root are the float functions of the C library (sincosf
// gives the bits of sinf and cosf, which a test holds it to). The quotient R / A is clamped to
// [-1, 1]: when the squares of tiny components underflow it can round above 1, and the arc
// cosine would give NaN for a valid input.
#include "harmonics/interpolate.h"

#include <cmath>

#include "harmonics/angles.h"

namespace tides {

Phasor node_phasor(float amp, float pha) {
    float sine = 0.0f, cosine = 0.0f;
    ::sincosf(pha, &sine, &cosine);
    return {amp * cosine, amp * sine};
}

HarmonicPhasors node_phasors(const Harmonic& harmonic) {
    HarmonicPhasors phasors;
    for (std::size_t q = 0; q < quantity_count; ++q) {
        const AmplitudePhase& value = harmonic.quantities[q];
        phasors.quantities[q] = node_phasor(value.amp, degrees_to_radians(value.pha));
    }
    return phasors;
}

AmplitudePhase amplitude_phase(Phasor total) {
    const float amp = std::sqrt(total.r * total.r + total.i * total.i);
    if (amp == 0.0f) return {amp, 0.0f};  // a NaN amplitude goes on to the arc cosine
    float quotient = total.r / amp;
    if (quotient > 1.0f) quotient = 1.0f;
    if (quotient < -1.0f) quotient = -1.0f;
    float pha = (std::acos(quotient) * 180.0f) / pi;
    if (total.i < 0.0f) pha = 360.0f - pha;
    return {amp, pha};
}

Harmonic interpolate(const HarmonicPhasors& s1, const HarmonicPhasors& s2, const HarmonicPhasors& s3,
                     const Weights& w) {
    Harmonic result;
    for (std::size_t q = 0; q < quantity_count; ++q) {
        result.quantities[q] = amplitude_phase(weighted_sum(s1.quantities[q], s2.quantities[q], s3.quantities[q], w));
    }
    return result;
}

void interpolate_position(std::int32_t nhc, const NodeHarmonics& harmonics, const Weights& w, Harmonic* out) {
    for (std::int32_t k = 1; k <= nhc; ++k) {
        const std::size_t at = static_cast<std::size_t>(k);
        *out++ = interpolate(node_phasors(harmonics.slot(1)[at]), node_phasors(harmonics.slot(2)[at]),
                             node_phasors(harmonics.slot(3)[at]), w);
    }
}

}  // namespace tides
