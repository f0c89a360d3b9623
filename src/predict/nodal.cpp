// The nodal corrections. The basic node factors are Schureman's formulas, each normalised by
// its mean over a nodal cycle (the constants below are his):
//   Mm  (73)  (2/3 - sin^2 I) / 0.5021        Mf  (74)  sin^2 I / 0.1578
//   O1  (75)  sin I cos^2(I/2) / 0.3800       J1  (76)  sin 2I / 0.7214
//   OO1 (77)  sin I sin^2(I/2) / 0.0164       M2  (78)  cos^4(I/2) / 0.9154
//   K1  (227) sqrt(0.8965 sin^2 2I + 0.6001 sin 2I cos nu + 0.1006)
//   K2  (235) sqrt(19.0444 sin^4 I + 2.7702 sin^2 I cos 2nu + 0.0981)
//   M1  (206) f(O1) / Qa                      L2  (215) f(M2) / Ra
//   M3  (149) cos^6(I/2) / 0.8758
// Each is the ratio of the constituent's coefficient in the tide-generating potential at the
// current inclination I of the Moon's orbit to its mean value, which is why all of them are
// near 1 and swing with the 18.6-year node cycle.
#include "predict/nodal.h"

#include <cmath>

#include "predict/degree.h"

namespace tides::predict {

namespace {

double sind(double x) { return std::sin(x * degree); }
double cosd(double x) { return std::cos(x * degree); }

}  // namespace

std::array<double, node_factor_count> node_factors(const NodeAngles& node, const PerigeeTerms& perigee) {
    const double sinI = sind(node.I), sin2I = sind(2.0 * node.I);
    const double cos_half = cosd(node.I / 2.0), sin_half = sind(node.I / 2.0);
    const double sinI2 = sinI * sinI;
    std::array<double, node_factor_count> f{};
    f[f_Mm] = (2.0 / 3.0 - sinI2) / 0.5021;
    f[f_Mf] = sinI2 / 0.1578;
    f[f_O1] = sinI * cos_half * cos_half / 0.3800;
    f[f_J1] = sin2I / 0.7214;
    f[f_OO1] = sinI * sin_half * sin_half / 0.0164;
    f[f_M2] = std::pow(cos_half, 4) / 0.9154;
    f[f_K1] = std::sqrt(0.8965 * sin2I * sin2I + 0.6001 * sin2I * cosd(node.nu) + 0.1006);
    f[f_K2] = std::sqrt(19.0444 * sinI2 * sinI2 + 2.7702 * sinI2 * cosd(2.0 * node.nu) + 0.0981);
    f[f_M1] = f[f_O1] * perigee.inverse_Qa;
    f[f_L2] = f[f_M2] * perigee.inverse_Ra;
    f[f_M3] = std::pow(cos_half, 6) / 0.8758;
    return f;
}

NodalState nodal_state(double unix_seconds) {
    NodalState state;
    state.longitudes = mean_longitudes(unix_seconds);
    const NodeAngles node = node_angles(state.longitudes.N);
    const PerigeeTerms perigee = perigee_terms(node, state.longitudes.p);
    state.factors = node_factors(node, perigee);
    state.phases = {node.xi, node.nu, node.nu_prime, node.two_nu_second, perigee.Q, perigee.R};
    return state;
}

double equilibrium_argument(const Constituent& c, const MeanLongitudes& m) {
    // Each argument is reduced to [0, 360) before it is multiplied, so V stays exact to the
    // double's resolution of a few hundred degrees at most.
    const double v = c.v[0] * m.T + c.v[1] * m.s + c.v[2] * m.h + c.v[3] * m.p + c.v[4] * m.p1 + c.v0;
    return wrap_degrees(v);
}

NodalCorrection nodal_correction(const Constituent& c, const NodalState& state) {
    double f = 1.0;
    for (int k = 0; k < node_factor_count; ++k)
        for (int n = 0; n < c.f[k]; ++n) f *= state.factors[k];
    double u = 0.0;
    for (int k = 0; k < node_phase_count; ++k) u += c.u[k] * state.phases[k];
    u = wrap_degrees(u);
    if (u > 180.0) u -= 360.0;
    return {f, u};
}

}  // namespace tides::predict
