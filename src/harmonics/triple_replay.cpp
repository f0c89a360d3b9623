// A replayed triple gets three rows of its own, its values copied from the loader's slots in
// node order and turned into phasors at once.
#include "harmonics/triple_replay.h"

#include <algorithm>
#include <utility>

#include "harmonics/phasor_rows.h"
#include "locate/node_order.h"
#include "failures/file_failure.h"

namespace tides {

TripleReplay::TripleReplay(const DatabaseIndex& index, std::string tdb, HarmonicRows& rows)
    : index_(index), tdb_(std::move(tdb)), rows_(rows) {}

std::array<std::int32_t, 3> TripleReplay::rows_by_slot(const Mesh& mesh, const ElementChoice& choice) {
    // Both arrays come from one ordering: nn[ii] is a node of the triple and no[ii] the element
    // slot it came from.
    NodeOrder order = order_nodes(choice);
    for (std::int32_t& node : order.nn) node = mesh.node_number(node);
    const std::array<std::int32_t, 3> nn = {order.nn[0], order.nn[1], order.nn[2]};
    auto found = replayed_.find(nn);
    if (found == replayed_.end()) {
        // Without a usable header the index has no constituent count or block places to replay
        // from; this call does not return.
        if (!index_.usable) fail_as_unreadable_header(tdb_);
        // Node nn[ii] goes to slot ii + 1 whatever its element slot, so the stored rows suit any
        // position with the same triple.
        const std::int32_t no[3] = {1, 2, 3};
        replay_node_harmonics(index_, tdb_, order.nn, no, input_, harmonics_);
        std::array<std::int32_t, 3> rows{};
        for (int ii = 0; ii < 3; ++ii) {
            rows[ii] = rows_.add(1);
            // Slots count constituents from 1 and rows from 0, hence the + 1 on the source only.
            std::copy_n(harmonics_.slot(ii + 1).begin() + 1, index_.nhc, rows_.row(rows[ii]));
            turn_into_phasors(rows_, rows[ii]);
        }
        // Stored only after the replay and the phasors are done, so a throw before this leaves no
        // entry.
        found = replayed_.emplace(nn, rows).first;
    }
    std::array<std::int32_t, 3> by_slot{};
    // With no = {3, 1, 2} and stored rows {7, 8, 9}, by_slot becomes {8, 9, 7}.
    for (int ii = 0; ii < 3; ++ii)
        by_slot[static_cast<std::size_t>(order.no[ii] - 1)] = found->second[static_cast<std::size_t>(ii)];
    return by_slot;
}

void fail_as_unreadable_header(const std::string& tdb) {
    RecordInput input;
    ConstituentTable constituents;
    open_database(input, tdb, constituents);
    fail_file(tdb, 0, "changed while it was read");
}

}  // namespace tides
