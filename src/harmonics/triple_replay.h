// The positions whose three blocks the database index did not all keep (a block that spans more
// lines than its three records, a bad token, a missing block, the wrong node number): for each,
// the sequential loader's own reads are replayed from the place of its first block
// (replay_node_harmonics), so it gets the values that loader loads or fails as it fails. A
// triple's replay depends on its node numbers alone (which slot a node fills only says where its
// values go), so each distinct triple is read once and positions in one element share its rows.
// The rows are added, as phasors (harmonics/phasor_rows.h), to a table the caller names.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "input/constituent_database.h"
#include "input/harmonic_rows.h"
#include "input/indexed_database.h"
#include "input/mesh.h"
#include "locate/element_locator.h"
#include "records/record_input.h"

namespace tides {

class TripleReplay {
public:
    // Replays over `index`, reading `tdb`, into `rows` (of the index's nhc); both outlive it.
    TripleReplay(const DatabaseIndex& index, std::string tdb, HarmonicRows& rows);
    TripleReplay(const TripleReplay&) = delete;
    TripleReplay& operator=(const TripleReplay&) = delete;

    // The rows in `rows` of the nodes of element slots 1, 2, 3 of a position that `choice`
    // serves (nne above 0). Throws what the sequential loader throws for the triple (an input
    // failure, NodeError); nothing is kept of a triple that failed.
    std::array<std::int32_t, 3> rows_by_slot(const Mesh& mesh, const ElementChoice& choice);

private:
    const DatabaseIndex& index_;
    std::string tdb_;
    HarmonicRows& rows_;
    std::map<std::array<std::int32_t, 3>, std::array<std::int32_t, 3>> replayed_;  // nn -> rows of nn
    RecordInput input_;
    NodeHarmonics harmonics_;
};

// The failure of a database whose header the index could not read: the sequential loader's, as
// it opens the file and reads the header again; should the header read now, the failure says
// that the file changed while it was read.
[[noreturn]] void fail_as_unreadable_header(const std::string& tdb);

}  // namespace tides
