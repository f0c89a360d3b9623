// The locator's visiting order: every position exactly once, neighbours together, positions that
// are not finite last, and equal cells in list order.
#include "locate/visiting_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tides {
namespace {

TEST(VisitingOrder, IsAPermutationWithNonFiniteLastAndTiesInListOrder) {
    const std::vector<float> x = {10.0f, NAN, 0.0f, 10.0f, INFINITY, 0.0f, 5.0f, 10.0f};
    const std::vector<float> y = {10.0f, 1.0f, 0.0f, 10.0f, 0.0f, 0.0f, 5.0f, 0.0f};
    const std::vector<std::uint32_t> order = visiting_order(x.data(), y.data(), x.size());
    // The two corners at (0, 0) first, then Morton order of the rest; the same cell keeps list order.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{2, 5, 6, 7, 0, 3, 1, 4}));
}

TEST(VisitingOrder, KeepsNeighboursTogetherOnAGrid) {
    // A 64 x 64 grid listed row by row: in the order, each run of four visits one 2 x 2 block.
    std::vector<float> x, y;
    for (int r = 0; r < 64; ++r) {
        for (int c = 0; c < 64; ++c) {
            x.push_back(static_cast<float>(c));
            y.push_back(static_cast<float>(r));
        }
    }
    const std::vector<std::uint32_t> order = visiting_order(x.data(), y.data(), x.size());
    std::vector<std::uint32_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (std::uint32_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(sorted[i], i);
    for (std::size_t k = 0; k < order.size(); k += 4) {
        for (std::size_t j = k; j < k + 4; ++j) {
            EXPECT_EQ(order[j] % 64 / 2, order[k] % 64 / 2);
            EXPECT_EQ(order[j] / 64 / 2, order[k] / 64 / 2);
        }
    }
}

TEST(VisitingOrder, HandlesNoPositionAndOnePoint) {
    EXPECT_TRUE(visiting_order(nullptr, nullptr, 0).empty());
    const float x[] = {3.0f, 3.0f}, y[] = {4.0f, 4.0f};
    EXPECT_EQ(visiting_order(x, y, 2), (std::vector<std::uint32_t>{0, 1}));
}

}  // namespace
}  // namespace tides
