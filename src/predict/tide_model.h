// The phases of a set of constituents at given instants, in one of two frames: the
// astronomical one (V + u and f from the mean longitudes at each instant), or a model's own
// reference frame (freq (t - T) + eqarg and the fixed nfact of a database header, valid near
// its reference time T). What comes out is, per instant and constituent, the pair
// f cos(phase) and f sin(phase), so that a position's tide is a dot product with its
// constants (harmonic_sum.h). Relies on nodal.h.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "predict/constituents.h"

namespace tides::predict {

struct TideModel {
    // Astronomical frame: one table entry per constituent.
    std::vector<const Constituent*> constituents;
    // Reference frame, when `reference` is set: per constituent the database's frequency
    // (rad/s), nodal factor and equilibrium argument (degrees), holding at reference_time.
    bool reference = false;
    double reference_time = 0.0;
    std::vector<double> freq, nfact, eqarg;

    std::size_t size() const { return reference ? freq.size() : constituents.size(); }
};

TideModel astronomical_model(std::vector<const Constituent*> constituents);
TideModel reference_model(double reference_time, std::vector<double> freq, std::vector<double> nfact,
                          std::vector<double> eqarg);

// Angular speeds in radians per second, the derivatives of the phases.
std::vector<double> speeds(const TideModel& model);

// f and the phase (V + u, or freq (t - T) + eqarg) in degrees of constituent k at an instant.
struct ConstituentPhase {
    double f;
    double phase;
};
void constituent_phases(const TideModel& model, double unix_seconds, std::span<ConstituentPhase> out);

// fcos[j * nhc + k] = f cos(phase), fsin likewise, for instant j and constituent k.
struct PhaseFrame {
    std::size_t nhc = 0, ntimes = 0;
    std::vector<double> fcos, fsin;
};

void phase_frame(const TideModel& model, std::span<const double> times, PhaseFrame& frame);

}  // namespace tides::predict
