// The kept rows are turned in parallel, a chunk of places at a time; each kept row belongs to
// one place, so no row is turned twice.
#include "harmonics/phasor_rows.h"

#include <algorithm>

#include "parallel/parallel_for.h"

namespace tides {

static_assert(sizeof(HarmonicPhasors) == sizeof(Harmonic) && alignof(HarmonicPhasors) == alignof(Harmonic));

DatabaseIndex index_phasors(const std::string& tdb, std::vector<std::int32_t> nodes, int threads) {
    DatabaseIndex index = index_database(tdb, std::move(nodes), threads);
    constexpr std::size_t chunk = 4096;
    const std::size_t places = index.kept.size();
    parallel_for((places + chunk - 1) / chunk, threads, [&](std::size_t c) {
        for (std::size_t p = c * chunk; p < std::min(places, (c + 1) * chunk); ++p) {
            if (index.kept[p] >= 0) turn_into_phasors(index.rows, index.kept[p]);
        }
    });
    return index;
}

void turn_into_phasors(HarmonicRows& rows, std::int32_t r) {
    Harmonic* row = rows.row(r);
    for (std::int32_t k = 0; k < rows.nhc(); ++k) {
        const HarmonicPhasors phasors = node_phasors(row[k]);
        new (static_cast<void*>(row + k)) HarmonicPhasors(phasors);
    }
}

}  // namespace tides
