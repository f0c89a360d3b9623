// A chunk holds the largest power of two of rows within about 8 MiB (at least one row), so that
// finding a row is a shift and a mask, and the memory beyond the rows filled is below one chunk.
#include "input/harmonic_rows.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace tides {

namespace {
constexpr std::size_t chunk_target = std::size_t{8} << 20;
constexpr std::size_t large_page = std::size_t{2} << 20;
}  // namespace

HarmonicRows::HarmonicRows(std::int32_t nhc) : nhc_(nhc < 0 ? 0 : nhc) {
    const std::size_t row_bytes = static_cast<std::size_t>(nhc_) * sizeof(Harmonic);
    while (shift_ < 30 && (row_bytes << (shift_ + 1)) <= chunk_target) ++shift_;
}

std::int32_t HarmonicRows::add(std::int32_t count) {
    const std::int32_t first = size_;
    const std::size_t needed = static_cast<std::size_t>(first) + static_cast<std::size_t>(count);
    const std::size_t rows_per_chunk = std::size_t{1} << shift_;
    const std::size_t chunk_bytes =
        std::max<std::size_t>(1, rows_per_chunk * static_cast<std::size_t>(nhc_) * sizeof(Harmonic));
    const std::size_t rounded = (chunk_bytes + large_page - 1) / large_page * large_page;
    while (chunks_.size() * rows_per_chunk < needed) {
        void* chunk = std::aligned_alloc(large_page, rounded);
        if (chunk == nullptr) throw std::bad_alloc();
        ::madvise(chunk, rounded, MADV_HUGEPAGE);
        chunks_.emplace_back(static_cast<Harmonic*>(chunk));
    }
    size_ = static_cast<std::int32_t>(needed);
    return first;
}

}  // namespace tides
