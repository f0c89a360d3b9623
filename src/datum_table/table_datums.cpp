/*
 * Cuts the positions into contiguous units, runs them through parallel_for and has
 * predict::compute_datums_from_components fill each unit's stretch of one shared output. The units
 * write to separate ranges, so they need no lock between them. A unit holding a constant that is
 * not finite works on zeroed copies and has the levels of those positions overwritten afterwards.
 */
#include "datum_table/table_datums.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "parallel/parallel_for.h"

namespace tides {

// Aims at about eight units per thread: 1000 positions on 4 threads give 1000 / 32 = 31 each. The
// lower bound of 1 matters because the caller divides by the result.
std::size_t datum_unit_positions(std::size_t npos, int threads) {
    const std::size_t share = npos / (8 * static_cast<std::size_t>(std::max(threads, 1)));
    return std::clamp<std::size_t>(share, 1, 256);
}

void table_datums(const predict::TideModel& model, predict::NodalConvention nodal, const predict::DatumEpoch& epoch,
                  std::size_t npos, const double* a, const double* b, int threads, std::vector<predict::Datums>& out,
                  const std::function<void(std::size_t)>& done) {
    // Sized before the threads start, since they write through pointers into it.
    out.resize(npos);
    const std::size_t nhc = model.size(), per_unit = datum_unit_positions(npos, threads);
    // Rounds up: 1000 positions in units of 31 make 33, the last with 8.
    const std::size_t units = (npos + per_unit - 1) / per_unit;
    parallel_for(units, threads, [&](std::size_t unit) {
        const std::size_t first = unit * per_unit, count = std::min(npos, first + per_unit) - first;
        // A position with a constant that is not a number has no datums: it is scanned as no
        // tide at all (zeros), which costs little and cannot mislead the search, and its levels
        // are then made NaN.
        std::vector<char> missing(count, 0);
        bool any = false;
        for (std::size_t i = 0; i < count; ++i)
            for (std::size_t k = 0; k < nhc; ++k)
                if (!std::isfinite(a[(first + i) * nhc + k]) || !std::isfinite(b[(first + i) * nhc + k]))
                    missing[i] = 1;
        for (const char m : missing) any = any || m != 0;
        if (!any) {
            predict::compute_datums_from_components(model, nodal, epoch, count, a + first * nhc, b + first * nhc,
                                                    out.data() + first);
        } else {
            // The inputs are const and shared, so the zeros go into copies.
            std::vector<double> ua(a + first * nhc, a + (first + count) * nhc),
                ub(b + first * nhc, b + (first + count) * nhc);
            for (std::size_t i = 0; i < count; ++i)
                if (missing[i])
                    std::fill_n(ua.begin() + static_cast<std::ptrdiff_t>(i * nhc), nhc, 0.0),
                        std::fill_n(ub.begin() + static_cast<std::ptrdiff_t>(i * nhc), nhc, 0.0);
            predict::compute_datums_from_components(model, nodal, epoch, count, ua.data(), ub.data(),
                                                    out.data() + first);
            const double nan = std::numeric_limits<double>::quiet_NaN();
            for (std::size_t i = 0; i < count; ++i) {
                if (!missing[i]) continue;
                // This must follow the computation, which fills these entries too.
                predict::Datums& d = out[first + i];
                d.HAT = d.MHHW = d.MHW = d.MTL = d.DTL = d.MLW = d.MLLW = d.LAT = d.GT = d.MN = d.DHQ = d.DLQ = d.MHWS =
                    d.MLWS = d.MSL = nan;
                d.high_waters = d.low_waters = d.days_with_high = d.days_with_low = 0;
            }
        }
        // Runs on the thread that did the unit, so the callback must bear concurrent calls.
        if (done) done(count);
    });
}

}  // namespace tides
