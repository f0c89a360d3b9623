// The components and the array entry point.
#include "predict/harmonic_sum.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "predict/degree.h"

namespace tides::predict {

namespace {
// Converts constants to components once, then builds the phase frame for one block of instants at
// a time and shares it among all positions, each value being one sum_at over the constituents.
constexpr std::size_t frame_block = 1024;
}

// The length of amp sets the count, so pha, a and b must hold at least as many values.
void to_components(std::span<const double> amp, std::span<const double> pha, double* a, double* b) {
    for (std::size_t k = 0; k < amp.size(); ++k) {
        const Components c = to_components({amp[k], pha[k]});
        a[k] = c.a;
        b[k] = c.b;
    }
}

void predict(const TideModel& model, std::span<const double> times, std::size_t npos, const double* amp,
             const double* pha, double* out) {
    const std::size_t nhc = model.size();
    std::vector<double> a(npos * nhc), b(npos * nhc);
    for (std::size_t i = 0; i < npos; ++i)
        to_components({amp + i * nhc, nhc}, {pha + i * nhc, nhc}, a.data() + i * nhc, b.data() + i * nhc);
    PhaseFrame frame;
    for (std::size_t first = 0; first < times.size(); first += frame_block) {
        // The last block may be short: 2500 instants make blocks of 1024, 1024 and 452.
        const std::size_t count = std::min(frame_block, times.size() - first);
        phase_frame(model, times.subspan(first, count), frame);
        for (std::size_t i = 0; i < npos; ++i)
            for (std::size_t j = 0; j < count; ++j)
                out[i * times.size() + first + j] = sum_at(frame, j, a.data() + i * nhc, b.data() + i * nhc);
    }
}

}  // namespace tides::predict
