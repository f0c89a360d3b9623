// Mean longitudes by the polynomials of J. Meeus, "Astronomical Algorithms" (2nd ed., 1998):
// the Moon's mean longitude L', mean anomaly M' and node Omega from its chapter 47, the Sun's
// mean longitude L0 from chapter 25 and the longitude of the Earth's perihelion from table
// 31.A (the solar perigee lies 180 degrees from it). The perigee is p = L' - M'. They agree
// with the older polynomials of P. Schureman, "Manual of Harmonic Analysis and Prediction of
// Tides" (1958, table 1), to a few thousandths of a degree over the 20th and 21st centuries
// (tests/predict hold both side by side). The polynomials are in terrestrial time; taking UTC
// for it moves s by under 0.02 degrees today (about 70 s of the Moon's motion), which shifts no
// argument by more than 0.1 degrees, far below what a tide prediction can resolve.
//
// The lunar-orbit angles are Schureman's: the spherical triangle of the vernal equinox, the
// Moon's node and the intersection A, with the obliquity omega = 23.452 degrees and the Moon's
// inclination to the ecliptic i = 5.145 degrees (the constants of his tables). Napier's
// analogies give nu and xi without a quadrant to choose.
#include "predict/astronomy.h"

#include <cmath>

#include "predict/degree.h"

namespace tides::predict {

namespace {

constexpr double obliquity = 23.452;   // omega
constexpr double inclination = 5.145;  // i
constexpr double hours_per_century = 36525.0 * 24.0;

double sind(double x) { return std::sin(x * degree); }
double cosd(double x) { return std::cos(x * degree); }
double atan2d(double y, double x) { return std::atan2(y, x) / degree; }

}  // namespace

double wrap_degrees(double x) {
    const double r = std::fmod(x, 360.0);
    return r < 0.0 ? r + 360.0 : (r >= 360.0 ? 0.0 : r);
}

double julian_centuries(double unix_seconds) {
    // J2000.0 is 2000-01-01T12:00, 10957.5 days after the POSIX epoch.
    return (unix_seconds / 86400.0 - 10957.5) / 36525.0;
}

MeanLongitudes mean_longitudes(double unix_seconds) {
    const double t = julian_centuries(unix_seconds);
    const double t2 = t * t, t3 = t2 * t, t4 = t3 * t;
    const double moon = 218.3164477 + 481267.88123421 * t - 0.0015786 * t2 + t3 / 538841.0 - t4 / 65194000.0;
    const double anomaly = 134.9633964 + 477198.8675055 * t + 0.0087414 * t2 + t3 / 69699.0 - t4 / 14712000.0;
    const double node = 125.0445479 - 1934.1362891 * t + 0.0020754 * t2 + t3 / 467441.0 - t4 / 60616000.0;
    const double sun = 280.46646 + 36000.76983 * t + 0.0003032 * t2;
    const double perihelion = 102.93735 + 1.71946 * t + 0.00046 * t2;
    // T from the seconds of the UTC day alone, so that its 15 degrees per hour stay exact.
    double second_of_day = std::fmod(unix_seconds, 86400.0);
    if (second_of_day < 0.0) second_of_day += 86400.0;
    MeanLongitudes m;
    m.T = wrap_degrees(180.0 + second_of_day / 240.0);
    m.s = wrap_degrees(moon);
    m.h = wrap_degrees(sun);
    m.p = wrap_degrees(moon - anomaly);
    m.N = wrap_degrees(node);
    m.p1 = wrap_degrees(perihelion + 180.0);
    return m;
}

MeanLongitudes mean_rates() {
    return {15.0,
            481267.88123421 / hours_per_century,
            36000.76983 / hours_per_century,
            (481267.88123421 - 477198.8675055) / hours_per_century,
            -1934.1362891 / hours_per_century,
            1.71946 / hours_per_century};
}

NodeAngles node_angles(double N) {
    NodeAngles a;
    // cos I = cos i cos omega - sin i sin omega cos N: I runs from omega + i (N = 0) down to
    // omega - i (N = 180).
    a.I = std::acos(cosd(inclination) * cosd(obliquity) - sind(inclination) * sind(obliquity) * cosd(N)) / degree;
    // Napier's analogies in the triangle (equinox, node, A), with N - xi the arc from A to the
    // node along the Moon's orbit:
    //   tan((N - xi + nu) / 2) = cos((omega - i) / 2) / cos((omega + i) / 2) tan(N / 2)
    //   tan((N - xi - nu) / 2) = sin((omega - i) / 2) / sin((omega + i) / 2) tan(N / 2)
    // With N / 2 in (-90, 90] both half-sums lie in the same half-turn as N / 2, so atan2 with
    // the non-negative cos(N / 2) picks them; at N = 180 both are 90 and nu = xi = 0.
    double half = wrap_degrees(N) / 2.0;
    if (half > 90.0) half -= 180.0;
    const double sum =
        atan2d(sind(half) * cosd((obliquity - inclination) / 2.0) / cosd((obliquity + inclination) / 2.0), cosd(half));
    const double difference =
        atan2d(sind(half) * sind((obliquity - inclination) / 2.0) / sind((obliquity + inclination) / 2.0), cosd(half));
    a.nu = sum - difference;
    a.xi = 2.0 * half - (sum + difference);
    // K1 and K2 each combine a lunar and a solar term; their resultants (Schureman's formulas
    // 224 and 232) turn by nu' and 2nu'':
    //   tan nu'   = sin 2I sin nu / (sin 2I cos nu + 0.3347)
    //   tan 2nu'' = sin^2 I sin 2nu / (sin^2 I cos 2nu + 0.0727)
    const double sin2I = sind(2.0 * a.I), sinI2 = sind(a.I) * sind(a.I);
    a.nu_prime = atan2d(sin2I * sind(a.nu), sin2I * cosd(a.nu) + 0.3347);
    a.two_nu_second = atan2d(sinI2 * sind(2.0 * a.nu), sinI2 * cosd(2.0 * a.nu) + 0.0727);
    return a;
}

PerigeeTerms perigee_terms(const NodeAngles& node, double p) {
    const double P = p - node.xi;
    const double cosI = cosd(node.I), cos_half = cosd(node.I / 2.0), tan_half = sind(node.I / 2.0) / cos_half;
    PerigeeTerms t;
    // M1 (Schureman 197 and 203): the sum of a term at T - s + h - p - 90 of weight
    // 2 cos^2(I/2) and one at T - s + h + p - 90 of weight 6 cos I, about P apart either way:
    //   tan Q = (5 cos I - 1) / (7 cos I + 1) tan P,
    //   1/Qa  = sqrt(0.25 + 1.5 cos I / cos^2(I/2) cos 2P + 2.25 cos^2 I / cos^4(I/2)),
    // the amplitude of that sum over that of O1's argument's coefficient. atan2 keeps Q in P's
    // quadrant, so Q advances with P on average and M1's mean speed is T - s + h + p.
    t.Q = atan2d((5.0 * cosI - 1.0) * sind(P), (7.0 * cosI + 1.0) * cosd(P));
    const double c2 = cos_half * cos_half;
    t.inverse_Qa = std::sqrt(0.25 + 1.5 * cosI / c2 * cosd(2.0 * P) + 2.25 * cosI * cosI / (c2 * c2));
    // L2 (Schureman 213 and 214): 1 - 6 tan^2(I/2) e^{2iP} = (1/Ra) e^{-iR}, so
    //   tan R = sin 2P / (1 / (6 tan^2(I/2)) - cos 2P),
    //   1/Ra  = sqrt(1 - 12 tan^2(I/2) cos 2P + 36 tan^4(I/2)).
    // 6 tan^2(I/2) stays below 0.33, so R swings about 0 and adds nothing to L2's mean speed.
    const double t2 = tan_half * tan_half;
    t.R = atan2d(sind(2.0 * P), 1.0 / (6.0 * t2) - cosd(2.0 * P));
    t.inverse_Ra = std::sqrt(1.0 - 12.0 * t2 * cosd(2.0 * P) + 36.0 * t2 * t2);
    return t;
}

}  // namespace tides::predict
