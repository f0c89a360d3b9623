// The year arithmetic and the yearly curves. A series is split into runs of times of the same
// year, each predicted on that year's curve and copied into its place; an extreme search into
// one search a year.
#include "predict/yearly_nodal.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "predict/harmonic_sum.h"
#include "predict/nodal.h"
#include "predict/utc_time.h"

namespace tides::predict {

// Predicts with node factors held fixed through each calendar year (UTC) at their mid-year values.
// yearly_model freezes an astronomical model into a reference-frame one, and the other functions
// cut their times or search window at New Year and hand each piece to the ordinary routines with
// that year's model. Nothing is cached, so a model is built anew for each piece.
double year_start(int year) { return static_cast<double>(days_from_civil(year, 1, 1)) * 86400.0; }

// Noon on 2 July in a common year, 00:00 on 2 July in a leap year.
double mid_year(int year) { return 0.5 * (year_start(year) + year_start(year + 1)); }

// A year includes its first instant and excludes the next year's. At 31536000 s, the start of
// 1971, the guess is still 1970 and the second loop raises it.
int calendar_year(double unix_seconds) {
    // A guess from the mean Gregorian year, then corrected: it is off by one at most.
    int year = 1970 + static_cast<int>(std::floor(unix_seconds / 31556952.0));
    while (unix_seconds < year_start(year)) --year;
    while (unix_seconds >= year_start(year + 1)) ++year;
    return year;
}

// Throws std::invalid_argument for a reference model, which has no constituent table to take f and
// u from.
TideModel yearly_model(const TideModel& model, int year) {
    if (model.reference) throw std::invalid_argument("the yearly node factors need an astronomical model");
    const double middle = mid_year(year);
    const NodalState state = nodal_state(middle);
    std::vector<double> freq, nfact, eqarg;
    for (const Constituent* c : model.constituents) {
        const NodalCorrection nodal = nodal_correction(*c, state);
        freq.push_back(speed_radians_per_second(*c));
        nfact.push_back(nodal.f);
        // The reference phase is freq (t - T) + eqarg, so with T at mid-year it equals V + u there
        // and runs on at constant speed, with u frozen.
        eqarg.push_back(wrap_degrees(equilibrium_argument(*c, state.longitudes) + nodal.u));
    }
    return reference_model(middle, std::move(freq), std::move(nfact), std::move(eqarg));
}

// The instant convention ignores the time given; otherwise the result is meant for times in the
// same year as unix_seconds.
TideModel convention_model(const TideModel& model, NodalConvention convention, double unix_seconds) {
    if (convention == NodalConvention::instant) return model;
    return yearly_model(model, calendar_year(unix_seconds));
}

void convention_frame(const TideModel& model, NodalConvention convention, std::span<const double> times,
                      PhaseFrame& frame) {
    if (convention == NodalConvention::instant) {
        phase_frame(model, times, frame);
        return;
    }
    const std::size_t nhc = model.size();
    frame.nhc = nhc;
    frame.ntimes = times.size();
    frame.fcos.resize(times.size() * nhc);
    frame.fsin.resize(times.size() * nhc);
    PhaseFrame part;
    for (std::size_t first = 0; first < times.size();) {
        const int year = calendar_year(times[first]);
        // Runs are of neighbouring times, so unsorted times still come out in place, but a year
        // that recurs has its model rebuilt.
        std::size_t last = first + 1;
        while (last < times.size() && calendar_year(times[last]) == year) ++last;
        phase_frame(yearly_model(model, year), times.subspan(first, last - first), part);
        // Instants are the outer index of the frame, so a run is one contiguous block starting at
        // first * nhc.
        std::copy(part.fcos.begin(), part.fcos.end(), frame.fcos.begin() + static_cast<std::ptrdiff_t>(first * nhc));
        std::copy(part.fsin.begin(), part.fsin.end(), frame.fsin.begin() + static_cast<std::ptrdiff_t>(first * nhc));
        first = last;
    }
}

void predict_yearly(const TideModel& model, std::span<const double> times, std::size_t npos, const double* amp,
                    const double* pha, double* out) {
    std::vector<double> run_out;
    for (std::size_t first = 0; first < times.size();) {
        const int year = calendar_year(times[first]);
        std::size_t last = first + 1;
        while (last < times.size() && calendar_year(times[last]) == year) ++last;
        const std::size_t count = last - first;
        run_out.resize(npos * count);
        predict(yearly_model(model, year), times.subspan(first, count), npos, amp, pha, run_out.data());
        for (std::size_t i = 0; i < npos; ++i)
            for (std::size_t j = 0; j < count; ++j) out[i * times.size() + first + j] = run_out[i * count + j];
        first = last;
    }
}

void find_extremes_yearly(const TideModel& model, const ExtremeSearch& search, std::size_t npos, const double* a,
                          const double* b, std::vector<std::vector<Extreme>>& out) {
    // Written as a negation so that a NaN bound also returns, as does an empty window.
    if (!(search.end > search.start)) return;
    // A window ending exactly at New Year does not open the following year.
    for (int year = calendar_year(search.start); year_start(year) < search.end; ++year) {
        ExtremeSearch part = search;
        // The parts share their boundary: November 2025 to February 2026 is searched up to
        // 2026-01-01T00:00 on the 2025 curve and from there on the 2026 one.
        part.start = std::max(search.start, year_start(year));
        part.end = std::min(search.end, year_start(year + 1));
        find_extremes(yearly_model(model, year), part, npos, a, b, out);
    }
}

}  // namespace tides::predict
