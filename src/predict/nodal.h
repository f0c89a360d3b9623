// Equilibrium arguments and nodal corrections of a constituent at an instant: V from the mean
// longitudes, and f and u from the basic node factors and the lunar-orbit angles. The basic
// values depend on the instant only, so they are worked out once per instant (NodalState)
// and shared by every constituent. Relies on astronomy.h and constituents.h.
#pragma once

#include <array>

#include "predict/astronomy.h"
#include "predict/constituents.h"

namespace tides::predict {

struct NodalState {
    MeanLongitudes longitudes;
    std::array<double, node_factor_count> factors{};  // the basic node factors
    std::array<double, node_phase_count> phases{};    // xi, nu, nu', 2nu'', Q, R in degrees
};

NodalState nodal_state(double unix_seconds);

// The basic node factors for a given node angle set and perigee terms (Schureman's formulas).
std::array<double, node_factor_count> node_factors(const NodeAngles& node, const PerigeeTerms& perigee);

// V of the constituent in degrees, in [0, 360).
double equilibrium_argument(const Constituent& c, const MeanLongitudes& m);

struct NodalCorrection {
    double f;  // nodal factor
    double u;  // nodal phase, degrees, in (-180, 180]
};

NodalCorrection nodal_correction(const Constituent& c, const NodalState& state);

}  // namespace tides::predict
