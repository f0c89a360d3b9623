// The layout of phasor rows by constituent moves phasors and nothing else: every row's every
// constituent, read through the layout, has the bits it had before, for tables whose chunks
// hold more rows than a block and fewer, whose last block is short or full, and on one thread
// or several. The phasors are made-up bit patterns (NaNs and subnormals among them), since the
// layout must not depend on what they hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "harmonics/phasor_rows.h"
#include "input/harmonic_rows.h"

namespace tides {
namespace {

std::uint32_t pattern(std::int32_t r, std::int32_t k, std::size_t f) {
    // Spread over the whole 32-bit range, so every class of float occurs.
    return (static_cast<std::uint32_t>(r) * 2654435761u) ^ (static_cast<std::uint32_t>(k) * 40503u) ^
           (static_cast<std::uint32_t>(f) * 0x9e3779b9u);
}

TEST(PhasorRows, LayoutByConstituentKeepsEveryPhasorsBits) {
    struct Case {
        std::int32_t nhc, rows;
        int threads;
    };
    // 6000 constituents leave 32 rows to a chunk of 8 MiB, so blocks of 32 rows and rows spread
    // over three chunks; 11 give blocks of 64 rows.
    const Case cases[] = {{11, 1, 1}, {11, 64, 2}, {11, 130, 3}, {11, 5000, 4}, {1, 65, 1}, {6000, 70, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nhc) + " constituents, " + std::to_string(c.rows) + " rows");
        HarmonicRows rows(c.nhc);
        rows.add(c.rows);
        for (std::int32_t r = 0; r < c.rows; ++r) {
            for (std::int32_t k = 0; k < c.nhc; ++k) {
                std::uint32_t bits[6];
                for (std::size_t f = 0; f < 6; ++f) bits[f] = pattern(r, k, f);
                std::memcpy(rows.row(r) + k, bits, sizeof bits);
            }
        }
        const ConstituentBlocks blocks = lay_out_by_constituent(rows, c.threads);
        EXPECT_EQ(blocks.block_rows, std::min(64, rows.rows_per_chunk()));
        int differing = 0;
        for (std::int32_t r = 0; r < c.rows; ++r) {
            const StridedPhasors row = blocks.row(rows, r);
            for (std::int32_t k = 0; k < c.nhc; ++k) {
                std::uint32_t bits[6];
                std::memcpy(bits, &row[static_cast<std::size_t>(k)], sizeof bits);
                for (std::size_t f = 0; f < 6; ++f) differing += bits[f] != pattern(r, k, f);
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace
}  // namespace tides
