// The interpolated harmonics of every constituent at every position, kept until the results
// file is written after the last position. All entries start at 0; the table grows to the
// constituents that positions actually fill.
#pragma once

#include <cstdint>
#include <vector>

namespace tides {

struct ResultEntry {
    float etamp = 0.0f, etpha = 0.0f;  // elevation amplitude (m), phase (degrees)
    float utamp = 0.0f, utpha = 0.0f;  // east velocity amplitude (m/s), phase
    float vtamp = 0.0f, vtpha = 0.0f;  // north velocity amplitude (m/s), phase
};

class ResultTable {
public:
    explicit ResultTable(std::int32_t nout = 0) : nout_(nout < 0 ? 0 : nout) {}

    // Entry of constituent j (from 1) at position i (from 1 to nout).
    ResultEntry& at(std::int32_t j, std::int32_t i) {
        if (static_cast<std::size_t>(j) > by_constituent_.size()) {
            by_constituent_.resize(static_cast<std::size_t>(j), std::vector<ResultEntry>(static_cast<std::size_t>(nout_)));
        }
        return by_constituent_[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(i - 1)];
    }

    ResultEntry get(std::int32_t j, std::int32_t i) const {
        if (static_cast<std::size_t>(j) > by_constituent_.size()) return {};
        return by_constituent_[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(i - 1)];
    }

private:
    std::int32_t nout_;
    std::vector<std::vector<ResultEntry>> by_constituent_;
};

}  // namespace tides
