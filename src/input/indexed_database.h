// The constituent database read once for the whole run, for the fast design: the header once,
// then one forward pass over the node blocks that keeps, for every node some position needs,
// the values of its block. A block is kept only when it is regular: its three free-form reads,
// starting at the block's own first record (the records after the header, three per node), each
// take exactly one record, and it carries its own node number. For a position whose three nodes
// all have regular blocks, the sequential loader would read exactly those records, so the values
// kept are the ones it would load. For any other position (a block that spans more lines, a bad
// token, a missing block, the wrong node number) `replay_node_harmonics` runs the sequential
// loader's own reads from the place of its first block, which the pass noted, so it loads the
// same values or fails as the sequential loader fails, without reading the file from its start.
// Memory follows the blocks read: a row is claimed for a block only once the pass has read enough
// bytes to hold its values, never for a count the header gives.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "input/constituent_database.h"
#include "input/harmonic_rows.h"
#include "records/record_input.h"

namespace tides {

struct DatabaseIndex {
    bool usable = false;  // the header was read: rows and replays can be had
    ConstituentTable constituents;
    std::int32_t nhc = 0;                   // constituents per row: nhc of the header, or 0
    std::vector<std::int32_t> nodes;        // the nodes needed, ascending
    std::vector<std::int32_t> kept;         // by place in `nodes`: the row of its block, or -1
    std::vector<std::int32_t> row_of_node;  // by node number: place in `nodes`, when dense enough
    HarmonicRows rows;                      // phases in degrees as read

    // Where the sequential loader's pass over the blocks can be taken up: the byte offset of the
    // first record of the block of node nodes[p], by place p, for the blocks before `resume_block`,
    // and of block `resume_block` itself, the first that the pass did not find whole (or, when it
    // found every needed block, one past the last needed). Block m begins at record
    // header_lines + 3 (m - 1) + 1.
    std::vector<std::int64_t> block_offset;
    std::int64_t header_bytes = 0;
    std::int64_t header_lines = 0;
    std::int32_t resume_block = 1;
    std::int64_t resume_offset = 0;

    // The row of `node`'s block, or -1 when it was not kept.
    std::int32_t row(std::int32_t node) const {
        const std::int64_t p = place(node);
        return !usable || p < 0 ? -1 : kept[static_cast<std::size_t>(p)];
    }
    // The place of `node` in `nodes`, or -1.
    std::int64_t place(std::int32_t node) const {
        if (!row_of_node.empty()) {
            if (node < 0 || static_cast<std::size_t>(node) >= row_of_node.size()) return -1;
            return row_of_node[static_cast<std::size_t>(node)];
        }
        auto found = std::lower_bound(nodes.begin(), nodes.end(), node);
        return found == nodes.end() || *found != node ? -1 : found - nodes.begin();
    }
    Harmonic& harmonic(std::int32_t k, std::int32_t r) { return rows.row(r)[k]; }
    const Harmonic& harmonic(std::int32_t k, std::int32_t r) const { return rows.row(r)[k]; }
};

// Reads `name` once, keeping the blocks of `nodes` (ascending, distinct): the nodes that some
// position loads. Never fails: whatever cannot be read is left to the replay, which reports it.
DatabaseIndex index_database(const std::string& name, std::vector<std::int32_t> nodes, int threads);

// The sequential loader's load of nn (ascending, all in the index's `nodes`) into the element
// slots no, for a usable index: the same records read, the same values and the same failures
// (an input failure, NodeError), but from the noted place of the block of nn[0], or of the block
// where the pass stopped when that comes first. `tdb` is reused between calls.
void replay_node_harmonics(const DatabaseIndex& index, const std::string& name, const std::int32_t (&nn)[3],
                           const std::int32_t (&no)[3], RecordInput& tdb, NodeHarmonics& harmonics);

}  // namespace tides
