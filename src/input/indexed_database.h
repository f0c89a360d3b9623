// The constituent database read once for the whole run, for the fast design: the header once,
// then one forward pass over the node blocks that keeps, for every node some position needs,
// the values of its block. A block is kept only when it is regular: its three free-form reads,
// starting at the block's own first record (the records after the header, three per node), each
// take exactly one record, and it carries its own node number. For a position whose three nodes
// all have regular blocks, the sequential loader would read exactly those records, so the values
// kept are the ones it would load. Any other position (a block that spans more lines, a bad
// token, a missing block, the wrong node number, a database that cannot be read) is loaded by the
// sequential loader at its turn in the run, which then reports what the sequential loader reports.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "input/constituent_database.h"

namespace tides {

struct DatabaseIndex {
    bool usable = false;  // the header was read and the blocks were passed over
    ConstituentTable constituents;
    std::int32_t nhc = 0;              // constituents per row: nhc of the header, or 0
    std::vector<std::int32_t> nodes;   // the nodes needed, ascending: row r is node nodes[r]
    std::vector<char> kept;            // by row: whether the block was kept
    std::vector<std::int32_t> row_of_node;  // by node number, when the numbers are dense enough
    // Row after row, nhc harmonics each: constituent k (from 0) of row r is harmonic r nhc + k;
    // phases in degrees as read. Only kept rows are written.
    std::unique_ptr<Harmonic[]> values;

    // The row of `node`, or -1 when its block was not kept.
    std::int32_t row(std::int32_t node) const {
        if (!usable) return -1;
        if (!row_of_node.empty()) {
            if (node < 0 || static_cast<std::size_t>(node) >= row_of_node.size()) return -1;
            const std::int32_t r = row_of_node[static_cast<std::size_t>(node)];
            return r < 0 || kept[static_cast<std::size_t>(r)] == 0 ? -1 : r;
        }
        auto found = std::lower_bound(nodes.begin(), nodes.end(), node);
        if (found == nodes.end() || *found != node) return -1;
        const std::size_t r = static_cast<std::size_t>(found - nodes.begin());
        return kept[r] == 0 ? -1 : static_cast<std::int32_t>(r);
    }
    Harmonic& harmonic(std::int32_t k, std::int32_t r) { return values[at(k, r)]; }
    const Harmonic& harmonic(std::int32_t k, std::int32_t r) const { return values[at(k, r)]; }

private:
    std::size_t at(std::int32_t k, std::int32_t r) const {
        return static_cast<std::size_t>(r) * static_cast<std::size_t>(nhc) + static_cast<std::size_t>(k);
    }
};

// Reads `name` once, keeping the blocks of `nodes` (ascending, distinct): the nodes that some
// position loads. Never fails: whatever cannot be read is left to the sequential loader.
DatabaseIndex index_database(const std::string& name, std::vector<std::int32_t> nodes, int threads);

}  // namespace tides
