// The order in which a batch locator visits its positions: Morton order of the positions over
// their bounding box, so that neighbouring positions meet the same cells and elements of the
// index while they are still in the cache. The order changes only which position is searched
// when; every search is independent, so the results are those of the list order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tides {

// Indices 0 .. n - 1 of the positions (x[i], y[i]) in Morton order of their cell in a grid of
// 2^15 x 2^15 cells over the box of the finite ones; positions that are not finite come last.
std::vector<std::uint32_t> visiting_order(const float* x, const float* y, std::size_t n);

}  // namespace tides
