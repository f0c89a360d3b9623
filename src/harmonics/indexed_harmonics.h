// The fast design's database: coastdata.tdb read once for the whole run (the database index,
// input/indexed_database.h), keeping the blocks of the nodes that some position needs; each kept
// node's harmonics are turned into phasors once, and a position's entries are combined from its
// three nodes' phasors when the tables ask for them. A position whose three blocks were not all
// kept is loaded by the sequential loader at its turn, so it fails, or gives its values, as in
// the reference design.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "harmonics/harmonics_database.h"
#include "harmonics/interpolate.h"
#include "input/indexed_database.h"
#include "input/mesh.h"
#include "locate/element_locator.h"
#include "records/record_input.h"

namespace tides {

class IndexedHarmonics final : public HarmonicsDatabase {
public:
    // Reads the database for the nodes of `elements` (the element chosen for each position, 0
    // for none) on up to `threads` threads; a run without positions never opens it.
    IndexedHarmonics(const Mesh& mesh, const std::vector<std::int32_t>& elements, int threads);

    void load(std::int32_t i, const NodeOrder& order, const Weights& w) override;
    const ConstituentTable& constituents() const override { return *last_; }
    void rows(std::int32_t first, std::int32_t count, Harmonic* out) const override;
    void constituent_rows(std::int32_t k, std::int32_t first, std::int32_t count, Harmonic* out) const override;

private:
    struct Slots {
        std::int32_t s1 = -1;  // rows of the nodes of element slots 1, 2, 3; -1 when loaded sequentially
        std::int32_t s2 = -1;
        std::int32_t s3 = -1;
    };
    // Constituent k (from 0) of row r. The table holds one constituent after the other: the
    // tables of tides.out take one constituent of every position at a time, and one
    // constituent's rows are small enough to stay in the cache while positions pick them anywhere.
    const HarmonicPhasors& phasor(std::size_t k, std::int32_t r) const {
        return phasors_[k * index_.nodes.size() + static_cast<std::size_t>(r)];
    }

    DatabaseIndex index_;
    std::unique_ptr<HarmonicPhasors[]> phasors_;  // by constituent, then row; kept rows only
    std::vector<Slots> slots_;
    std::vector<Weights> weights_;
    const ConstituentTable* last_ = &sequential_constituents_;
    RecordInput tdb_;
    ConstituentTable sequential_constituents_;
    NodeHarmonics harmonics_;
    std::unordered_map<std::int32_t, std::vector<Harmonic>> loaded_sequentially_;
};

}  // namespace tides
