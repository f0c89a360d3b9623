// The reference design's database: every position's three nodes read from the start of
// coastdata.tdb at its turn (the sequential loader, input/constituent_database.h), interpolated
// at once into the result table.
#pragma once

#include <cstdint>
#include <vector>

#include "harmonics/harmonics_database.h"
#include "harmonics/interpolate.h"
#include "harmonics/result_table.h"
#include "input/mesh.h"
#include "locate/element_locator.h"
#include "records/record_input.h"

namespace tides {

class SequentialHarmonics final : public HarmonicsDatabase {
public:
    // `elements`: the element chosen for each position (0 for none); only their count matters here.
    SequentialHarmonics(const Mesh& mesh, const std::vector<std::int32_t>& elements, int threads);

    void load(std::int32_t i, const NodeOrder& order, const Weights& w) override;
    const ConstituentTable& constituents() const override { return constituents_; }
    void rows(std::int32_t first, std::int32_t count, Harmonic* out) const override;
    void constituent_rows(std::int32_t k, std::int32_t first, std::int32_t count, Harmonic* out) const override;

private:
    RecordInput tdb_;
    ConstituentTable constituents_;
    NodeHarmonics harmonics_;
    std::vector<Harmonic> loaded_;  // the constituents of the last load
    ResultTable results_;
};

}  // namespace tides
