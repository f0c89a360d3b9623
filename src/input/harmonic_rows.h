// The rows of the database index: nhc harmonics per row, numbered 0, 1, 2, ... in the order they
// are added, kept in chunks of a few megabytes that are allocated only as rows are added or room
// for them is reserved, so that the memory taken follows the rows really filled, or the rows the
// file's bytes could fill, and never a count read from a file. A row stays where it is once added
// (no chunk moves), so rows may be filled from several threads while no row is being added. The
// chunks are plain heap blocks: made by the run's own thread, they take the pages that the run
// freed before them (the element index and its scratch) instead of pages the system must hand
// out afresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "input/harmonic.h"

namespace tides {

class HarmonicRows {
public:
    HarmonicRows() = default;
    explicit HarmonicRows(std::int32_t nhc);

    // Adds `count` rows, not cleared; returns the number of the first.
    std::int32_t add(std::int32_t count);
    // Makes the chunks for `count` rows in all, in the calling thread; none is added.
    void reserve(std::int32_t count);
    std::int32_t size() const { return size_; }
    std::int32_t nhc() const { return nhc_; }

    // The nhc harmonics of row r.
    Harmonic* row(std::int32_t r) const {
        const std::size_t at = static_cast<std::size_t>(r);
        return chunks_[at >> shift_].get() + (at & ((std::size_t{1} << shift_) - 1)) * static_cast<std::size_t>(nhc_);
    }

private:
    struct Free {
        void operator()(Harmonic* chunk) const { std::free(chunk); }
    };
    std::int32_t nhc_ = 0;
    int shift_ = 0;  // rows per chunk: 2^shift_
    std::int32_t size_ = 0;
    std::vector<std::unique_ptr<Harmonic[], Free>> chunks_;
};

}  // namespace tides
