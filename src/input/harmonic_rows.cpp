// A chunk holds the largest power of two of rows within about 8 MiB (at least one row), so that
// finding a row is a shift and a mask, and the memory beyond the rows filled is below one chunk.
// The chunks are not aligned to large pages: an aligned block seldom fits in the pages the heap
// holds free, and the tables' reads from the rows are as fast on small pages.
#include "input/harmonic_rows.h"

#include <algorithm>
#include <new>

namespace tides {

namespace {
constexpr std::size_t chunk_target = std::size_t{8} << 20;
}  // namespace

HarmonicRows::HarmonicRows(std::int32_t nhc) : nhc_(nhc < 0 ? 0 : nhc) {
    const std::size_t row_bytes = static_cast<std::size_t>(nhc_) * sizeof(Harmonic);
    while (shift_ < 30 && (row_bytes << (shift_ + 1)) <= chunk_target) ++shift_;
}

void HarmonicRows::reserve(std::int32_t count) {
    const std::size_t needed = static_cast<std::size_t>(std::max(count, 0));
    const std::size_t rows_per_chunk = std::size_t{1} << shift_;
    const std::size_t chunk_bytes =
        std::max<std::size_t>(1, rows_per_chunk * static_cast<std::size_t>(nhc_) * sizeof(Harmonic));
    while (chunks_.size() * rows_per_chunk < needed) {
        void* chunk = std::malloc(chunk_bytes);
        if (chunk == nullptr) throw std::bad_alloc();
        chunks_.emplace_back(static_cast<Harmonic*>(chunk));
    }
}

std::int32_t HarmonicRows::add(std::int32_t count) {
    const std::int32_t first = size_;
    const std::size_t needed = static_cast<std::size_t>(first) + static_cast<std::size_t>(count);
    reserve(static_cast<std::int32_t>(needed));
    size_ = static_cast<std::int32_t>(needed);
    return first;
}

}  // namespace tides
