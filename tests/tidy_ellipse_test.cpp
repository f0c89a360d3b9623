// The current ellipse against the time domain: the east and north currents sampled over a
// tidal cycle, u = Au cos(wt - gu) and v = Av cos(wt - gv), must be the ellipse
// M cos(wt - g) along the inclination plus m sin(wt - g) across it, for circular, linear,
// clockwise and anticlockwise currents and for random ones; and the lengths of the largest and
// smallest current, and the sense of turning, sampled directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "tidy/current_ellipse.h"

namespace tides {
namespace {

constexpr double degree = std::numbers::pi / 180.0;

struct Current {
    AmplitudePhase east;
    AmplitudePhase north;
};

// Samples the current and the ellipse at 720 instants of a cycle.
void expect_ellipse_of(const Current& c, const char* what) {
    SCOPED_TRACE(what);
    const CurrentEllipse e = current_ellipse(c.east, c.north);
    EXPECT_GE(e.inclination, 0.0f);
    EXPECT_LT(e.inclination, 180.0f);
    EXPECT_GE(e.phase, 0.0f);
    EXPECT_LT(e.phase, 360.0f);
    EXPECT_GE(e.semi_major, std::abs(e.semi_minor));
    const double scale = std::max(c.east.amp, c.north.amp);
    const double tolerance = 1e-6 * scale + 1e-12;
    const double ci = std::cos(e.inclination * degree);
    const double si = std::sin(e.inclination * degree);
    double largest = 0.0;
    double smallest = 1e300;
    double turning = 0.0;  // u v' - v u', summed
    for (int s = 0; s < 720; ++s) {
        const double wt = s * 0.5 * degree;
        const double u = c.east.amp * std::cos(wt - c.east.pha * degree);
        const double v = c.north.amp * std::cos(wt - c.north.pha * degree);
        const double du = -c.east.amp * std::sin(wt - c.east.pha * degree);
        const double dv = -c.north.amp * std::sin(wt - c.north.pha * degree);
        const double along = e.semi_major * std::cos(wt - e.phase * degree);
        const double across = e.semi_minor * std::sin(wt - e.phase * degree);
        ASSERT_NEAR(u, along * ci - across * si, tolerance) << "at wt " << s * 0.5;
        ASSERT_NEAR(v, along * si + across * ci, tolerance) << "at wt " << s * 0.5;
        largest = std::max(largest, std::hypot(u, v));
        smallest = std::min(smallest, std::hypot(u, v));
        turning += u * dv - v * du;
    }
    EXPECT_NEAR(e.semi_major, largest, 1e-4 * scale);
    // Half a degree between samples: the smallest sampled current is within M x 0.0044 of m.
    EXPECT_NEAR(std::abs(e.semi_minor), smallest, 0.005 * scale);
    if (std::abs(turning) > 1e-9 * scale * scale) {
        EXPECT_EQ(e.semi_minor > 0, turning > 0);
    }
}

TEST(CurrentEllipse, MatchesTheSampledCurrent) {
    const struct {
        const char* what;
        Current c;
    } cases[] = {
        {"circular, anticlockwise", {{1.0f, 30.0f}, {1.0f, 120.0f}}},
        {"circular, clockwise", {{0.5f, 300.0f}, {0.5f, 210.0f}}},
        {"linear, north-east", {{1.0f, 45.0f}, {0.5f, 45.0f}}},
        {"linear, north-west", {{1.0f, 10.0f}, {0.5f, 190.0f}}},
        {"linear, east only", {{0.3f, 0.0f}, {0.0f, 0.0f}}},
        {"linear, north only", {{0.0f, 0.0f}, {0.7f, 359.0f}}},
        {"elliptic, anticlockwise", {{0.8f, 100.0f}, {0.3f, 150.0f}}},
        {"elliptic, clockwise", {{0.8f, 100.0f}, {0.3f, 50.0f}}},
        {"phases across 0/360", {{0.2f, 359.5f}, {0.4f, 0.5f}}},
        {"no current", {{0.0f, 0.0f}, {0.0f, 0.0f}}},
    };
    for (const auto& c : cases) expect_ellipse_of(c.c, c.what);

    std::mt19937 random(14);
    std::uniform_real_distribution<float> amp(0.0f, 2.0f);
    std::uniform_real_distribution<float> pha(0.0f, 360.0f);
    for (int n = 0; n < 500; ++n) expect_ellipse_of({{amp(random), pha(random)}, {amp(random), pha(random)}}, "random");
}

TEST(CurrentEllipse, KnownAxesAndSenses) {
    // Anticlockwise circle of 1 m/s: semi-minor +1; clockwise: -1; a line has no minor axis.
    EXPECT_NEAR(current_ellipse({1.0f, 0.0f}, {1.0f, 90.0f}).semi_minor, 1.0f, 1e-6f);
    EXPECT_NEAR(current_ellipse({1.0f, 0.0f}, {1.0f, 270.0f}).semi_minor, -1.0f, 1e-6f);
    const CurrentEllipse line = current_ellipse({1.0f, 20.0f}, {1.0f, 200.0f});
    EXPECT_NEAR(line.semi_major, std::sqrt(2.0f), 1e-6f);
    EXPECT_NEAR(line.semi_minor, 0.0f, 1e-6f);
    EXPECT_NEAR(line.inclination, 135.0f, 1e-4f);
    EXPECT_NEAR(line.phase, 200.0f, 1e-4f);  // largest towards 135 degrees when wt is 200
}

}  // namespace
}  // namespace tides
