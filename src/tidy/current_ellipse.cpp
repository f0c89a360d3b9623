// The ellipse from the two rotating parts. The major axis points where both parts point at
// once: Wp turns by +wt and Wm by -wt from their angles tp and tm, so they meet at
// wt = (tm - tp) / 2 in the direction (tp + tm) / 2, and again half a turn later in the
// opposite direction; the direction is taken in [0, 180) and the phase moves with it.
#include "tidy/current_ellipse.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace tides {

namespace {

constexpr double degree = std::numbers::pi / 180.0;

// An angle that rounds up to the end of its range as a float stands for the start.
float in_range(double degrees, float end) {
    const float value = static_cast<float>(degrees);
    return value >= end ? 0.0f : value;
}

}  // namespace

CurrentEllipse current_ellipse(AmplitudePhase east, AmplitudePhase north) {
    using complex = std::complex<double>;
    const complex u = std::polar(static_cast<double>(east.amp), -east.pha * degree);
    const complex v = std::polar(static_cast<double>(north.amp), -north.pha * degree);
    const complex i(0.0, 1.0);
    const complex wp = (u + i * v) / 2.0;
    const complex wm = (std::conj(u) + i * std::conj(v)) / 2.0;
    const double tp = std::arg(wp);
    const double tm = std::arg(wm);
    double inclination = (tp + tm) / 2.0;  // within [-pi, pi]
    double phase = (tm - tp) / 2.0;
    if (inclination < 0.0) {
        inclination += std::numbers::pi;
        phase += std::numbers::pi;
    } else if (inclination >= std::numbers::pi) {
        inclination -= std::numbers::pi;
        phase -= std::numbers::pi;
    }
    phase = std::fmod(phase, 2.0 * std::numbers::pi);
    if (phase < 0.0) phase += 2.0 * std::numbers::pi;
    CurrentEllipse ellipse;
    ellipse.semi_major = static_cast<float>(std::abs(wp) + std::abs(wm));
    ellipse.semi_minor = static_cast<float>(std::abs(wp) - std::abs(wm));
    ellipse.inclination = static_cast<float>(inclination / degree);
    ellipse.phase = in_range(phase / degree, 360.0f);
    if (ellipse.inclination >= 180.0f) {  // rounded up to the half turn: the same axis, seen from 0
        ellipse.inclination = 0.0f;
        ellipse.phase = in_range(std::fmod(phase / degree + 180.0, 360.0), 360.0f);
    }
    return ellipse;
}

}  // namespace tides
