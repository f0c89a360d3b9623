// Phases per instant. In the astronomical frame the basic nodal values are worked out once per
// instant and shared by the constituents; V is reduced to a turn before its cosine is taken,
// so that the cosine's argument never exceeds a few turns.
#include "predict/tide_model.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "predict/degree.h"
#include "predict/nodal.h"

namespace tides::predict {

namespace {}

TideModel astronomical_model(std::vector<const Constituent*> constituents) {
    TideModel model;
    model.constituents = std::move(constituents);
    return model;
}

TideModel reference_model(double reference_time, std::vector<double> freq, std::vector<double> nfact,
                          std::vector<double> eqarg) {
    TideModel model;
    model.reference = true;
    model.reference_time = reference_time;
    model.freq = std::move(freq);
    model.nfact = std::move(nfact);
    model.eqarg = std::move(eqarg);
    return model;
}

std::vector<double> speeds(const TideModel& model) {
    if (model.reference) return model.freq;
    std::vector<double> out;
    out.reserve(model.constituents.size());
    for (const Constituent* c : model.constituents) out.push_back(speed_radians_per_second(*c));
    return out;
}

void constituent_phases(const TideModel& model, double unix_seconds, std::span<ConstituentPhase> out) {
    if (model.reference) {
        const double dt = unix_seconds - model.reference_time;
        for (std::size_t k = 0; k < model.freq.size(); ++k) {
            // freq dt in radians, reduced to a turn before it meets eqarg.
            const double turn = std::fmod(model.freq[k] * dt, 2.0 * std::numbers::pi);
            out[k] = {model.nfact[k], wrap_degrees(turn / degree + model.eqarg[k])};
        }
        return;
    }
    const NodalState state = nodal_state(unix_seconds);
    for (std::size_t k = 0; k < model.constituents.size(); ++k) {
        const Constituent& c = *model.constituents[k];
        const NodalCorrection nodal = nodal_correction(c, state);
        out[k] = {nodal.f, wrap_degrees(equilibrium_argument(c, state.longitudes) + nodal.u)};
    }
}

void phase_frame(const TideModel& model, std::span<const double> times, PhaseFrame& frame) {
    const std::size_t nhc = model.size();
    frame.nhc = nhc;
    frame.ntimes = times.size();
    frame.fcos.resize(nhc * times.size());
    frame.fsin.resize(nhc * times.size());
    std::vector<ConstituentPhase> phases(nhc);
    for (std::size_t j = 0; j < times.size(); ++j) {
        constituent_phases(model, times[j], phases);
        for (std::size_t k = 0; k < nhc; ++k) {
            frame.fcos[j * nhc + k] = phases[k].f * std::cos(phases[k].phase * degree);
            frame.fsin[j * nhc + k] = phases[k].f * std::sin(phases[k].phase * degree);
        }
    }
}

}  // namespace tides::predict
