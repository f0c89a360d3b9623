// The interpolated harmonics of every constituent at every position, kept by the sequential
// database until the results file is written after the last position. All entries start at 0;
// the table grows to the constituents that positions actually fill.
#pragma once

#include <cstdint>
#include <vector>

#include "input/harmonic.h"

namespace tides {

class ResultTable {
public:
    explicit ResultTable(std::int32_t nout = 0) : nout_(nout < 0 ? 0 : nout) {}

    // Entry of constituent j (from 1) at position i (from 1 to nout).
    Harmonic& at(std::int32_t j, std::int32_t i) {
        if (static_cast<std::size_t>(j) > by_constituent_.size()) {
            by_constituent_.resize(static_cast<std::size_t>(j), std::vector<Harmonic>(static_cast<std::size_t>(nout_)));
        }
        return by_constituent_[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(i - 1)];
    }

    Harmonic get(std::int32_t j, std::int32_t i) const {
        if (static_cast<std::size_t>(j) > by_constituent_.size()) return {};
        return by_constituent_[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(i - 1)];
    }

private:
    std::int32_t nout_;
    std::vector<std::vector<Harmonic>> by_constituent_;
};

}  // namespace tides
