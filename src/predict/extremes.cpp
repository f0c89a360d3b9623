// The scan and the bisection. Between grid instants the phases are advanced by rotating the
// frame's (f cos, f sin) pair by speed times the offset, which is exact for a phase linear in
// time.
#include "predict/extremes.h"

#include <algorithm>
#include <cmath>

namespace tides::predict {

namespace {

constexpr std::size_t frame_block = 1024;

struct Rotated {
    double elevation, rate;
};

// Elevation and rate at `offset` seconds after grid instant j.
Rotated evaluate(const PhaseFrame& frame, const std::vector<double>& speed, std::size_t j, double offset,
                 const double* a, const double* b) {
    const double* c = frame.fcos.data() + j * frame.nhc;
    const double* s = frame.fsin.data() + j * frame.nhc;
    Rotated r{0.0, 0.0};
    for (std::size_t k = 0; k < frame.nhc; ++k) {
        const double angle = speed[k] * offset;
        const double ca = std::cos(angle), sa = std::sin(angle);
        const double fc = c[k] * ca - s[k] * sa;
        const double fs = s[k] * ca + c[k] * sa;
        r.elevation += fc * a[k] + fs * b[k];
        r.rate -= speed[k] * (fs * a[k] - fc * b[k]);
    }
    return r;
}

}  // namespace

void find_extremes(const TideModel& model, const ExtremeSearch& search, std::size_t npos, const double* a,
                   const double* b, std::vector<std::vector<Extreme>>& out) {
    const std::size_t nhc = model.size();
    const std::vector<double> speed = speeds(model);
    if (!(search.end > search.start)) return;

    // Grid instants start + n grid, n = 0 .. steps, the last one clipped to end.
    const auto steps = static_cast<std::size_t>(std::ceil((search.end - search.start) / search.grid));
    std::vector<char> rising(npos, 0);
    std::vector<double> times;
    PhaseFrame frame;
    // Each block starts at the previous block's last instant, so that every interval between
    // neighbouring grid instants lies within one block.
    for (std::size_t first = 0; first < steps; first += frame_block - 1) {
        const std::size_t last = std::min(steps, first + frame_block - 1);
        times.clear();
        for (std::size_t n = first; n <= last; ++n)
            times.push_back(std::min(search.end, search.start + static_cast<double>(n) * search.grid));
        phase_frame(model, times, frame);
        for (std::size_t i = 0; i < npos; ++i) {
            const double* ai = a + i * nhc;
            const double* bi = b + i * nhc;
            bool before = first == 0 ? rate_at(frame, speed.data(), 0, ai, bi) > 0.0 : rising[i] != 0;
            for (std::size_t j = 1; j < times.size(); ++j) {
                const bool now = rate_at(frame, speed.data(), j, ai, bi) > 0.0;
                if (now != before) {
                    // The rate is > 0 at lo on a high water's side (before it), <= 0 at hi.
                    double lo = 0.0, hi = times[j] - times[j - 1];
                    while (hi - lo > search.resolution) {
                        const double mid = 0.5 * (lo + hi);
                        const bool mid_rising = evaluate(frame, speed, j - 1, mid, ai, bi).rate > 0.0;
                        (mid_rising == before ? lo : hi) = mid;
                    }
                    const double at = 0.5 * (lo + hi);
                    out[i].push_back({times[j - 1] + at, evaluate(frame, speed, j - 1, at, ai, bi).elevation, before});
                }
                before = now;
            }
            rising[i] = before ? 1 : 0;
        }
    }
}

}  // namespace tides::predict
