// The fast design's database: coastdata.tdb read once for the whole run (the database index,
// input/indexed_database.h), keeping the blocks of the nodes that some position needs, each
// row's harmonics turned into phasors in place (harmonics/phasor_rows.h). A position whose three
// blocks were not all kept is replayed before the first position's turn
// (harmonics/triple_replay.h): in list order, each distinct triple of nodes once, up to the
// first that fails; its values get rows of their own. So every position up to that failure is
// served by rows of the index, and the failure is raised at that position's turn, as the
// reference design raises it. A position's entries are combined from its three rows when the
// tables ask for them.
#pragma once

#include <cstdint>
#include <exception>
#include <vector>

#include "harmonics/harmonics_database.h"
#include "harmonics/interpolate.h"
#include "input/indexed_database.h"
#include "input/mesh.h"
#include "locate/element_locator.h"

namespace tides {

class IndexedHarmonics final : public HarmonicsDatabase {
public:
    // Reads the database for the nodes of `elements` (the element chosen for each position, 0
    // for none) on up to `threads` threads; a run without positions never opens it.
    IndexedHarmonics(const Mesh& mesh, const std::vector<std::int32_t>& elements, int threads);

    void load(std::int32_t i, const NodeOrder& order, const Weights& w) override;
    const ConstituentTable& constituents() const override { return index_.constituents; }
    void rows(std::int32_t first, std::int32_t count, Harmonic* out) const override;
    void constituent_rows(std::int32_t k, std::int32_t first, std::int32_t count, Harmonic* out) const override;

private:
    struct Slots {
        std::int32_t s1 = -1;  // rows of the nodes of element slots 1, 2, 3
        std::int32_t s2 = -1;
        std::int32_t s3 = -1;
    };
    void replay_irregular(const Mesh& mesh, const std::vector<std::int32_t>& elements);

    DatabaseIndex index_;
    std::vector<Slots> slots_;
    std::vector<Weights> weights_;
    std::int32_t failing_position_ = 0;  // the first position whose load fails, 0 for none
    std::exception_ptr failure_;
};

}  // namespace tides
