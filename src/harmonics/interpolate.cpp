// Each operation is one 32-bit rounding in the order written; sine, cosine, arc cosine and
// square root are the float functions of the C library. The quotient R / A is clamped to
// [-1, 1]: when the squares of tiny components underflow it can round above 1, and the arc
// cosine would give NaN for a valid input.
#include "harmonics/interpolate.h"

#include <cmath>

namespace tides {

namespace {

Phasor combine(const NodeHarmonics& h, std::int32_t k, const std::vector<float> SlotHarmonics::*amp,
               const std::vector<float> SlotHarmonics::*pha, const Weights& w) {
    const float a1 = (h.slot(1).*amp)[k], p1 = (h.slot(1).*pha)[k];
    const float a2 = (h.slot(2).*amp)[k], p2 = (h.slot(2).*pha)[k];
    const float a3 = (h.slot(3).*amp)[k], p3 = (h.slot(3).*pha)[k];
    const float r1 = a1 * std::cos(p1), i1 = a1 * std::sin(p1);
    const float r2 = a2 * std::cos(p2), i2 = a2 * std::sin(p2);
    const float r3 = a3 * std::cos(p3), i3 = a3 * std::sin(p3);
    return {(r1 * w.sta1 + r2 * w.sta2) + r3 * w.sta3, (i1 * w.sta1 + i2 * w.sta2) + i3 * w.sta3};
}

}  // namespace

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

void interpolate_position(std::int32_t i, std::int32_t nhc, const NodeHarmonics& harmonics, const Weights& w,
                          ResultTable& results) {
    for (std::int32_t j = 1; j <= nhc; ++j) {
        AmplitudePhase e = amplitude_phase(combine(harmonics, j, &SlotHarmonics::eamp, &SlotHarmonics::epha, w));
        AmplitudePhase u = amplitude_phase(combine(harmonics, j, &SlotHarmonics::uamp, &SlotHarmonics::upha, w));
        AmplitudePhase v = amplitude_phase(combine(harmonics, j, &SlotHarmonics::vamp, &SlotHarmonics::vpha, w));
        results.at(j, i) = {e.amp, e.pha, u.amp, u.pha, v.amp, v.pha};
    }
}

}  // namespace tides
