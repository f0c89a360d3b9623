// The range's days in blocks, each block's phasors made once and scanned for every position;
// the turning points outside the range (before its start on the first day, after its end on
// the last) are dropped.
#include "predict/extremes.h"

#include <algorithm>
#include <cmath>

#include "predict/rotating_frame.h"
#include "predict/turning_points.h"

namespace tides::predict {

namespace {
constexpr std::size_t block_days = 32;
}

void find_extremes(const TideModel& model, const ExtremeSearch& search, std::size_t npos, const double* a,
                   const double* b, std::vector<std::vector<Extreme>>& out) {
    if (!(search.end > search.start)) return;
    const std::size_t nhc = model.size();
    DayGrid grid;
    grid.start = std::floor(search.start / 86400.0) * 86400.0;
    grid.steps_per_day = steps_per_day(model);
    const auto days = static_cast<std::size_t>(std::max(1.0, std::ceil((search.end - grid.start) / 86400.0)));
    const TurningPointSearch scan = turning_point_search(model, grid);
    std::vector<PositionTerms> terms;
    terms.reserve(npos);
    for (std::size_t i = 0; i < npos; ++i) terms.push_back(position_terms(scan, a + i * nhc, b + i * nhc));

    RotatingFrame frame;
    ScanBuffers buffers;
    for (std::size_t first = 0; first < days; first += block_days) {
        const std::size_t count = std::min(block_days, days - first);
        rotating_frame(model, NodalConvention::instant, grid, first, count, frame);
        for (std::size_t i = 0; i < npos; ++i) {
            const std::size_t before = out[i].size();
            find_turning_points(frame, grid, scan, terms[i], buffers, out[i]);
            const auto outside = [&](const Extreme& e) { return !(e.time > search.start && e.time <= search.end); };
            out[i].erase(std::remove_if(out[i].begin() + static_cast<std::ptrdiff_t>(before), out[i].end(), outside),
                         out[i].end());
        }
    }
}

}  // namespace tides::predict
