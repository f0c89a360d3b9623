// Each operation is one 32-bit rounding in the order written; sine and cosine come from one
// sincosf call, arc cosine and square root are the float functions of the C library. The
// quotient R / A is clamped to [-1, 1]: when the squares of tiny components underflow it can
// round above 1, and the arc cosine would give NaN for a valid input.
#include "harmonics/interpolate.h"

#include <cmath>

#include "harmonics/angles.h"

namespace tides {

Phasor node_phasor(float amp, float pha) {
    float sine = 0.0f, cosine = 0.0f;
    ::sincosf(pha, &sine, &cosine);
    return {amp * cosine, amp * sine};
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

namespace {

AmplitudePhase combine(const NodeHarmonics& h, std::int32_t k, const std::vector<float> SlotHarmonics::*amp,
                       const std::vector<float> SlotHarmonics::*pha, const Weights& w) {
    const Phasor p1 = node_phasor((h.slot(1).*amp)[k], (h.slot(1).*pha)[k]);
    const Phasor p2 = node_phasor((h.slot(2).*amp)[k], (h.slot(2).*pha)[k]);
    const Phasor p3 = node_phasor((h.slot(3).*amp)[k], (h.slot(3).*pha)[k]);
    return amplitude_phase(weighted_sum(p1, p2, p3, w));
}

}  // namespace

void interpolate_position(std::int32_t i, std::int32_t nhc, const NodeHarmonics& harmonics, const Weights& w,
                          ResultTable& results) {
    for (std::int32_t j = 1; j <= nhc; ++j) {
        AmplitudePhase e = combine(harmonics, j, &SlotHarmonics::eamp, &SlotHarmonics::epha, w);
        AmplitudePhase u = combine(harmonics, j, &SlotHarmonics::uamp, &SlotHarmonics::upha, w);
        AmplitudePhase v = combine(harmonics, j, &SlotHarmonics::vamp, &SlotHarmonics::vpha, w);
        results.at(j, i) = {e.amp, e.pha, u.amp, u.pha, v.amp, v.pha};
    }
}

}  // namespace tides
