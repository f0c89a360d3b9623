// The rows of the database index: room reserved ahead adds no row, and a row keeps its place and
// its values while rows are reserved and added after it, within the room and beyond it, for row
// sizes that put many rows, or only one, in a chunk.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "input/harmonic_rows.h"

namespace tides {
namespace {

float value_of(std::int32_t r, std::int32_t k) { return static_cast<float>(r) * 1000.0f + static_cast<float>(k); }

TEST(HarmonicRows, RowsStayInPlaceAcrossReserveAndAdd) {
    struct Case {
        std::int32_t nhc;
        std::int32_t reserved;
        std::vector<std::int32_t> adds;  // counts added in turn
    };
    // 349525 harmonics of 24 bytes fill one 8 MiB chunk with a single row.
    const Case cases[] = {
        {1, 0, {1, 5, 300000}}, {7, 100, {1, 99, 1, 40000}}, {7, 200000, {200000, 3}}, {349525, 2, {1, 1, 1}},
        {0, 10, {4, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "nhc " << c.nhc << ", reserved " << c.reserved);
        HarmonicRows rows(c.nhc);
        rows.reserve(c.reserved);
        EXPECT_EQ(rows.size(), 0);
        std::vector<const Harmonic*> places;
        for (const std::int32_t count : c.adds) {
            const std::int32_t first = rows.add(count);
            EXPECT_EQ(first, static_cast<std::int32_t>(places.size()));
            for (std::int32_t r = first; r < first + count; ++r) {
                places.push_back(rows.row(r));
                for (std::int32_t k = 0; k < c.nhc; ++k) rows.row(r)[k].quantities[0].amp = value_of(r, k);
            }
            rows.reserve(rows.size() + 1);  // room made after rows were filled moves none of them
        }
        ASSERT_EQ(rows.size(), static_cast<std::int32_t>(places.size()));
        for (std::int32_t r = 0; r < rows.size(); ++r) {
            ASSERT_EQ(rows.row(r), places[static_cast<std::size_t>(r)]);
            for (const std::int32_t k : {0, c.nhc - 1}) {  // its ends: no row overlaps another
                if (k >= 0 && k < c.nhc) {
                    ASSERT_EQ(rows.row(r)[k].quantities[0].amp, value_of(r, k));
                }
            }
        }
    }
}

}  // namespace
}  // namespace tides
