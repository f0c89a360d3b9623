// The kept rows are turned in parallel, a chunk of places at a time; each kept row belongs to
// one place, so no row is turned twice. A block is laid out by constituent through a copy of
// it, by byte copies of whole phasors, so every phasor keeps its bits.
#include "harmonics/phasor_rows.h"

#include <algorithm>
#include <cstring>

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

ConstituentBlocks lay_out_by_constituent(HarmonicRows& rows, int threads) {
    // A block of 64 rows of the full case's eleven constituents is 16.5 KiB, which a core's
    // cache keeps while it is moved. Blocks start at multiples of block_rows, and a chunk at
    // multiples of its rows, a larger power of two, so no block spans two chunks.
    const ConstituentBlocks blocks{std::min<std::int32_t>(64, rows.rows_per_chunk())};
    const std::size_t b = static_cast<std::size_t>(blocks.block_rows);
    const std::size_t nhc = static_cast<std::size_t>(rows.nhc());
    const std::size_t size = static_cast<std::size_t>(rows.size());
    if (nhc == 0 || size == 0) return blocks;
    constexpr std::size_t blocks_per_task = 64;
    const std::size_t block_count = (size + b - 1) / b;
    parallel_for((block_count + blocks_per_task - 1) / blocks_per_task, threads, [&](std::size_t t) {
        thread_local std::vector<HarmonicPhasors> copy;
        copy.resize(b * nhc);
        for (std::size_t m = t * blocks_per_task; m < std::min(block_count, (t + 1) * blocks_per_task); ++m) {
            const std::size_t n = std::min(b, size - m * b);  // the last block may be short
            auto* block = reinterpret_cast<unsigned char*>(rows.row(static_cast<std::int32_t>(m * b)));
            std::memcpy(copy.data(), block, n * nhc * sizeof(HarmonicPhasors));
            for (std::size_t j = 0; j < n; ++j) {
                for (std::size_t k = 0; k < nhc; ++k) {
                    std::memcpy(block + (k * b + j) * sizeof(HarmonicPhasors), &copy[j * nhc + k], sizeof(HarmonicPhasors));
                }
            }
        }
    });
    return blocks;
}

}  // namespace tides
