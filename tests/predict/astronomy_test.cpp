// The astronomical arguments against values worked out by hand: the mean longitudes at J2000.0
// are the constant terms of the polynomials, and at Schureman's epoch (1899-12-31T12:00) they
// are his published constant terms, from an older, separate fit; the lunar-orbit angles against
// a vector computation in three dimensions; the node factors against the harmonic series of
// the international tables.
#include <gtest/gtest.h>

#include <cmath>

#include "predict/astronomy.h"
#include "predict/constituents.h"
#include "predict/degree.h"
#include "predict/nodal.h"

namespace {

using namespace tides::predict;

constexpr double j2000 = 946728000.0;  // 2000-01-01T12:00:00Z: 10957.5 days of 86400 s

// The difference a - b of two angles, in (-180, 180].
double angle_gap(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d <= -180.0) d += 360.0;
    return d;
}

struct LongitudeCase {
    const char* what;
    double seconds;
    double T, s, h, p, N, p1;
    double tolerance;
};

TEST(Astronomy, MeanLongitudesAtKnownEpochs) {
    const LongitudeCase cases[] = {
        // J2000.0: the polynomials' constant terms (Meeus); p = L' - M' = 218.3164477 - 134.9633964,
        // p1 = 102.93735 + 180; T at noon UTC is 180 + 180 = 0.
        {"J2000.0", j2000, 0.0, 218.3164477, 280.46646, 83.3530513, 125.0445479, 282.93735, 1e-9},
        // Schureman's epoch, one Julian century earlier: his table 1 constant terms.
        {"1899-12-31T12:00", j2000 - 36525.0 * 86400.0, 0.0, 270.434164, 279.696678, 334.329556, 259.183275, 281.220833,
         3e-3},
        // J2000.0 by Schureman's polynomials at one century after his epoch, by hand:
        // s = 270.434164 + 481267.8831 - 0.001133 + 0.0000019 = 481538.3161329 -> 218.3161329
        // h = 279.696678 + 36000.768925 + 0.000303 = 36280.465906 -> 280.465906
        // p = 334.329556 + 4069.034033 - 0.010325 - 0.0000125 = 4403.3532515 -> 83.3532515
        // N = 259.183275 - 1934.142008 + 0.002078 + 0.0000022 = -1674.9566528 -> 125.0433472
        // p1 = 281.220833 + 1.719175 + 0.000453 + 0.0000033 = 282.9404643
        {"J2000.0 by Schureman", j2000, 0.0, 218.3161329, 280.465906, 83.3532515, 125.0433472, 282.9404643, 4e-3},
        // 2026-01-01T06:00Z: T = 180 + 6 * 15 = 270; 9496.75 days after J2000.0, so
        // t = 0.26001... centuries and s = 218.3164477 + 481267.88123421 t - 0.0015786 t^2.
        {"2026-01-01T06:00", 1767247200.0, 270.0,
         218.3164477 + 481267.88123421 * (9496.75 / 36525.0) - 0.0015786 * std::pow(9496.75 / 36525.0, 2),
         280.46646 + 36000.76983 * (9496.75 / 36525.0) + 0.0003032 * std::pow(9496.75 / 36525.0, 2), -1, -1, -1, 1e-6},
    };
    for (const LongitudeCase& c : cases) {
        const MeanLongitudes m = mean_longitudes(c.seconds);
        EXPECT_NEAR(angle_gap(m.T, c.T), 0.0, 1e-9) << c.what;
        EXPECT_NEAR(angle_gap(m.s, c.s), 0.0, c.tolerance) << c.what;
        EXPECT_NEAR(angle_gap(m.h, c.h), 0.0, c.tolerance) << c.what;
        if (c.p < 0) continue;
        EXPECT_NEAR(angle_gap(m.p, c.p), 0.0, c.tolerance) << c.what;
        EXPECT_NEAR(angle_gap(m.N, c.N), 0.0, c.tolerance) << c.what;
        EXPECT_NEAR(angle_gap(m.p1, c.p1), 0.0, c.tolerance) << c.what;
    }
}

TEST(Astronomy, RatesAreTheDerivatives) {
    const MeanLongitudes r = mean_rates();
    const double hour = 3600.0;
    const MeanLongitudes a = mean_longitudes(j2000 + 10 * 365.25 * 86400.0);
    const MeanLongitudes b = mean_longitudes(j2000 + 10 * 365.25 * 86400.0 + hour);
    EXPECT_NEAR(angle_gap(b.T, a.T), r.T, 1e-9);
    EXPECT_NEAR(angle_gap(b.s, a.s), r.s, 1e-8);
    EXPECT_NEAR(angle_gap(b.h, a.h), r.h, 1e-9);
    // The quadratic terms move the rates of p and N by parts per million within a century.
    EXPECT_NEAR(angle_gap(b.p, a.p), r.p, 1e-8);
    EXPECT_NEAR(angle_gap(b.N, a.N), r.N, 1e-8);
    // The published speeds of the elementary arguments, degrees per hour.
    EXPECT_NEAR(r.s, 0.5490165, 1e-7);
    EXPECT_NEAR(r.h, 0.0410686, 1e-7);
    EXPECT_NEAR(r.p, 0.0046418, 1e-7);
    EXPECT_NEAR(r.N, -0.0022064, 1e-7);
}

// The lunar-orbit angles by vectors: the Moon's orbital pole in ecliptic coordinates is
// (sin i sin N, -sin i cos N, cos i); turned by the obliquity about the equinox direction it
// gives the equatorial pole, whose z is cos I; the orbit's ascending crossing of the equator A
// is z x pole, with right ascension nu; xi is N less the arc from A to the node along the orbit.
TEST(Astronomy, NodeAnglesAgreeWithVectorGeometry) {
    const double w = 23.452 * degree, inc = 5.145 * degree;
    for (double N = -180.0; N <= 180.0; N += 7.5) {
        const double n = N * degree;
        const double px = std::sin(inc) * std::sin(n), py0 = -std::sin(inc) * std::cos(n), pz0 = std::cos(inc);
        const double py = py0 * std::cos(w) - pz0 * std::sin(w), pz = py0 * std::sin(w) + pz0 * std::cos(w);
        const double ax = -py, ay = px;  // z x pole
        const double alen = std::hypot(ax, ay);
        const double node[3] = {std::cos(n), std::sin(n) * std::cos(w), std::sin(n) * std::sin(w)};
        const double dot = (ax * node[0] + ay * node[1]) / alen;
        // (A x node) . pole, with A = (ax, ay, 0) / alen
        const double cross = ((ay * node[2]) * px + (-ax * node[2]) * py + (ax * node[1] - ay * node[0]) * pz) / alen;
        const double arc = std::atan2(cross, dot) / degree;
        const NodeAngles a = node_angles(N);
        EXPECT_NEAR(a.I, std::acos(pz) / degree, 1e-9) << N;
        EXPECT_NEAR(angle_gap(a.nu, std::atan2(ay, ax) / degree), 0.0, 1e-9) << N;
        EXPECT_NEAR(angle_gap(a.xi, N - arc), 0.0, 1e-9) << N;
    }
    // The extremes of the node cycle: I = omega +- i, and no shift.
    EXPECT_NEAR(node_angles(0.0).I, 28.597, 1e-12);
    EXPECT_NEAR(node_angles(180.0).I, 18.307, 1e-12);
    for (double N : {0.0, 180.0}) {
        const NodeAngles a = node_angles(N);
        EXPECT_NEAR(a.nu, 0.0, 1e-12);
        EXPECT_NEAR(a.xi, 0.0, 1e-12);
        EXPECT_NEAR(a.nu_prime, 0.0, 1e-12);
        EXPECT_NEAR(a.two_nu_second, 0.0, 1e-12);
    }
}

// The international tables' series in N for f and u (degrees), an independent harmonic
// development of the same potential. Schureman's closed forms agree with them to a few
// thousandths in f and a few tenths of a degree in u for these constituents.
struct Series {
    const char* name;
    double f0, f1, f2, f3;  // f = f0 + f1 cos N + f2 cos 2N + f3 cos 3N
    double u1, u2, u3;      // u = u1 sin N + u2 sin 2N + u3 sin 3N
    double f_tolerance, u_tolerance;
};

TEST(Nodal, FactorsAndPhasesFollowTheSeries) {
    const Series series[] = {
        {"M2", 1.0004, -0.0373, 0.0002, 0.0, -2.14, 0.0, 0.0, 0.002, 0.05},
        {"O1", 1.0089, 0.1871, -0.0147, 0.0014, 10.80, -1.34, 0.19, 0.004, 0.2},
        {"K1", 1.0060, 0.1150, -0.0088, 0.0006, -8.86, 0.68, -0.07, 0.004, 0.2},
        {"K2", 1.0241, 0.2863, 0.0083, -0.0015, -17.74, 0.68, -0.04, 0.006, 0.3},
        {"M4", 1.0008, -0.0746, 0.0004, 0.0, -4.28, 0.0, 0.0, 0.004, 0.1},  // M2 squared
    };
    for (const Series& s : series) {
        const Constituent* c = find_constituent(s.name);
        ASSERT_NE(c, nullptr);
        for (double N = 0.0; N < 360.0; N += 15.0) {
            NodalState state;
            const NodeAngles node = node_angles(N);
            const PerigeeTerms perigee = perigee_terms(node, 0.0);
            state.factors = node_factors(node, perigee);
            state.phases = {node.xi, node.nu, node.nu_prime, node.two_nu_second, perigee.Q, perigee.R};
            const NodalCorrection nodal = nodal_correction(*c, state);
            const double n = N * degree;
            const double f = s.f0 + s.f1 * std::cos(n) + s.f2 * std::cos(2 * n) + s.f3 * std::cos(3 * n);
            const double u = s.u1 * std::sin(n) + s.u2 * std::sin(2 * n) + s.u3 * std::sin(3 * n);
            EXPECT_NEAR(nodal.f, f, s.f_tolerance) << s.name << " N " << N;
            EXPECT_NEAR(angle_gap(nodal.u, u), 0.0, s.u_tolerance) << s.name << " N " << N;
        }
    }
}

// M1 and L2 by their two-term sums written out: M1 = 2 cos^2(I/2) e^{-iP} + 6 cos I e^{iP},
// L2 = 1 - 6 tan^2(I/2) e^{2iP}, in amplitude relative to the leading term and in phase.
TEST(Nodal, PerigeeTermsAreTheResultants) {
    for (double N : {0.0, 60.0, 200.0}) {
        const NodeAngles node = node_angles(N);
        for (double p = 0.0; p < 360.0; p += 30.0) {
            const PerigeeTerms t = perigee_terms(node, p);
            const double P = (p - node.xi) * degree, I = node.I * degree;
            const double a = 2 * std::pow(std::cos(I / 2), 2), b = 6 * std::cos(I);
            const double re = (a + b) * std::cos(P), im = (b - a) * std::sin(P);
            EXPECT_NEAR(t.inverse_Qa, std::hypot(re, im) / (2 * a), 1e-12);
            EXPECT_NEAR(angle_gap(t.Q, std::atan2(im, re) / degree), 0.0, 1e-9);
            const double k = 6 * std::pow(std::tan(I / 2), 2);
            const double lr = 1 - k * std::cos(2 * P), li = -k * std::sin(2 * P);
            EXPECT_NEAR(t.inverse_Ra, std::hypot(lr, li), 1e-12);
            EXPECT_NEAR(angle_gap(-t.R, std::atan2(li, lr) / degree), 0.0, 1e-9);
        }
    }
}

}  // namespace
