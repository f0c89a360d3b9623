// The constituent database coastdata.tdb: a free-form count nhc, nhc fixed-column constituent
// lines (E21.10, F11.7, F13.8, 2X, A10: frequency, nodal factor, equilibrium argument, name), a
// free-form node count, then one block of exactly three records per node 1, 2, 3, ...: the node
// number with elevation amplitude/phase pairs, east velocity pairs, north velocity pairs (one
// record per quantity of harmonic.h). This is the sequential loader: for every position it reads
// the file from its start, passes over the blocks before each of the three nodes without looking
// at them and loads the three blocks into the element slots the nodes came from, phases in
// degrees as read. A loaded block that carries another node number is the node error. The
// indexed reader (indexed_database.h) shares the header and block reads.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "input/harmonic.h"
#include "records/fixed_format.h"
#include "records/record_input.h"

namespace tides {

// The fields of a constituent line, E21.10, F11.7, F13.8, 2X, A10: the one definition of that
// layout, which this loader reads and tides_predict's reader of the header takes too.
inline constexpr Columns frequency_columns{1, 21};
inline constexpr Columns nodal_factor_columns{22, 32};
inline constexpr Columns equilibrium_argument_columns{33, 45};
inline constexpr Columns constituent_name_columns{48, 57};
inline constexpr int frequency_digits = 10, nodal_factor_decimals = 7, equilibrium_argument_decimals = 8;
static_assert(frequency_columns.first == 1 && nodal_factor_columns.first == frequency_columns.last + 1 &&
              equilibrium_argument_columns.first == nodal_factor_columns.last + 1 &&
              constituent_name_columns.first > equilibrium_argument_columns.last);

struct ConstituentTable {
    std::int32_t nhc = 0;
    std::vector<float> freq{0.0f};  // by constituent number; entry 0 unused
    std::vector<float> nfact{0.0f};
    std::vector<float> eqarg{0.0f};
    std::vector<std::string> name{std::string()};
    std::int32_t npp = 0;
    std::int32_t node = 0;  // node number at the head of the last block loaded
};

// The harmonics of the three element slots, each by constituent number (entry 0 unused).
struct NodeHarmonics {
    std::array<std::vector<Harmonic>, 3> slots;
    std::vector<Harmonic>& slot(int s) { return slots[static_cast<std::size_t>(s - 1)]; }
    const std::vector<Harmonic>& slot(int s) const { return slots[static_cast<std::size_t>(s - 1)]; }
};

// A loaded block that carries another node number than the one sought.
struct NodeError : std::runtime_error {
    NodeError(std::int32_t sought, std::int32_t found)
        : std::runtime_error("node error"), sought(sought), found(found) {}
    std::int32_t sought;
    std::int32_t found;
};

// The count, the constituent lines and the node count.
void read_database_header(RecordInput& tdb, ConstituentTable& constituents);

// The three free-form reads of one node block, one per quantity, into `slot` (constituents
// 1 .. nhc); returns the node number heading the block. `sought` only names the block in
// diagnostics.
std::int32_t read_node_block(RecordInput& tdb, std::int32_t nhc, std::int32_t sought, std::vector<Harmonic>& slot);
// The same into out[0 .. nhc).
std::int32_t read_node_block(RecordInput& tdb, std::int32_t nhc, std::int32_t sought, Harmonic* out);

// The blocks part of a load, with `tdb` at the first record of the block of node `first_block`
// (1 right after the header, or any block up to nn[0] whose place the caller knows): passes over
// the blocks up to each of the nodes nn (ascending), three records each, and loads node nn[ii]
// into element slot no[ii]; `node` is left at the number heading the last block loaded. Throws
// NodeError on a block of another node.
void load_node_blocks(RecordInput& tdb, std::int32_t nhc, std::int32_t first_block, const std::int32_t (&nn)[3],
                      const std::int32_t (&no)[3], std::int32_t& node, NodeHarmonics& harmonics);

// A file that exists and is no regular file (a FIFO, a directory): the database must be one, as
// it is read anew for every position.
bool is_other_than_a_regular_file(const std::string& name);

// Opens `tdb_name` anew (reusing `tdb`'s buffer), refusing a file that is not a regular one, and
// reads the header.
void open_database(RecordInput& tdb, const std::string& tdb_name, ConstituentTable& constituents);

// Opens `tdb_name` anew (reusing `tdb`'s buffer), loads the header and the nodes nn (ascending),
// node nn[ii] into element slot no[ii], and closes the file. Throws NodeError on a block of
// another node.
void load_node_harmonics(RecordInput& tdb, const std::string& tdb_name, const std::int32_t (&nn)[3],
                         const std::int32_t (&no)[3], ConstituentTable& constituents, NodeHarmonics& harmonics);

}  // namespace tides
