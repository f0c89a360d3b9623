// The sequential database loader, reading free-form and fixed-column records as they come.
#include "input/constituent_database.h"

#include <sys/stat.h>

#include <algorithm>

#include "input/numbered_table.h"
#include "records/fixed_format.h"
#include "records/free_form_reader.h"
#include "failures/file_failure.h"

namespace tides {

namespace {

const FixedFormat& constituent_line() {
    using namespace layout;
    // Built on the first call and shared by all later ones. The gap before the name is 48 - 45 - 1
    // = 2 columns, so the fields add up to 21 + 11 + 13 + 2 + 10 = 57.
    static const FixedFormat format =
        real_exponent(static_cast<int>(frequency_columns.width()), frequency_digits) +
        real_fixed(static_cast<int>(nodal_factor_columns.width()), nodal_factor_decimals) +
        real_fixed(static_cast<int>(equilibrium_argument_columns.width()), equilibrium_argument_decimals) +
        blanks(static_cast<int>(constituent_name_columns.first - equilibrium_argument_columns.last - 1)) +
        text_field(static_cast<int>(constituent_name_columns.width()));
    return format;
}

// One free-form read of the nhc amplitude and phase pairs of quantity q into out[0 .. nhc).
void read_pairs(FreeFormRead& read, std::int32_t nhc, std::int32_t node, std::size_t q, Harmonic* out) {
    // One read runs through all the pairs, so values are taken in the order amplitude, phase,
    // constituent by constituent. k counts from 1 for the messages, while out starts at 0.
    for (std::int32_t k = 1; k <= nhc; ++k) {
        AmplitudePhase& value = out[k - 1].quantities[q];
        value.amp = read.real([&] {
            return std::string(quantity_names[q]) + " amplitude of constituent " + std::to_string(k) + " for node " +
                   std::to_string(node);
        });
        value.pha = read.real([&] {
            return std::string(quantity_names[q]) + " phase of constituent " + std::to_string(k) + " for node " +
                   std::to_string(node);
        });
    }
}

}  // namespace

void read_database_header(RecordInput& tdb, ConstituentTable& c) {
    c.nhc = FreeFormRead(tdb).integer("count of constituents");
    std::vector<ReadValue> values;
    // A count of zero or less reads no constituent lines and goes straight on to the node count.
    for (std::int32_t k = 1; k <= c.nhc; ++k) {
        read_layout(tdb, constituent_line(), "the constituent line of constituent " + std::to_string(k), values);
        // The tables grow by one entry after line k has been read, so their size follows the lines
        // present and not the count the file claims.
        grow_to(c.freq, k);
        grow_to(c.nfact, k);
        grow_to(c.eqarg, k);
        grow_to(c.name, k);
        // The values stand in the order of the fields in constituent_line(); the blanks give none,
        // so the name is values[3].
        c.freq[k] = std::get<float>(values[0]);
        c.nfact[k] = std::get<float>(values[1]);
        c.eqarg[k] = std::get<float>(values[2]);
        c.name[k] = std::get<std::string>(values[3]);
    }
    c.npp = FreeFormRead(tdb).integer("count of nodes");
}

std::int32_t read_node_block(RecordInput& tdb, std::int32_t nhc, std::int32_t sought, std::vector<Harmonic>& slot) {
    grow_to(slot, std::max(nhc, 0));  // entry 0 at least, so that the pointer below is one
    // Skips the unused entry 0, so that out[0] is constituent 1. With nhc of 0 the pointer is one
    // past the end and nothing is written through it.
    return read_node_block(tdb, nhc, sought, slot.data() + 1);
}

std::int32_t read_node_block(RecordInput& tdb, std::int32_t nhc, std::int32_t sought, Harmonic* out) {
    std::int32_t node = 0;
    for (std::size_t q = 0; q < quantity_count; ++q) {
        // Each quantity starts a free-form read of its own. With nhc = 2 the three reads take 5, 4
        // and 4 values, the first having the node number in front.
        FreeFormRead record(tdb);
        if (q == 0) node = record.integer([&] { return "node number of the block of node " + std::to_string(sought); });
        read_pairs(record, nhc, sought, q, out);
        record.finish(
            [&] { return "the " + std::string(quantity_names[q]) + " record of node " + std::to_string(sought); });
    }
    // Returned unchecked: comparing it with the node sought is left to the caller, and by then the
    // output is already overwritten.
    return node;
}

bool is_other_than_a_regular_file(const std::string& name) {
    struct stat status;
    // stat follows symbolic links, so a link to a regular file passes. A name that stat cannot
    // resolve gives false, which leaves the failure to the open.
    return ::stat(name.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

void open_database(RecordInput& tdb, const std::string& tdb_name, ConstituentTable& constituents) {
    // Checked before the open, since opening a FIFO for reading can block until a writer appears.
    if (is_other_than_a_regular_file(tdb_name)) {
        fail_file(tdb_name, 0, "is not a regular file: the database is read anew for every position");
    }
    tdb.open(tdb_name);
    read_database_header(tdb, constituents);
}

void load_node_harmonics(RecordInput& tdb, const std::string& tdb_name, const std::int32_t (&nn)[3],
                         const std::int32_t (&no)[3], ConstituentTable& constituents, NodeHarmonics& harmonics) {
    open_database(tdb, tdb_name, constituents);
    // The header read leaves tdb at the block of node 1, hence first block 1.
    load_node_blocks(tdb, constituents.nhc, 1, nn, no, constituents.node, harmonics);
    tdb.close();
}

void load_node_blocks(RecordInput& tdb, std::int32_t nhc, std::int32_t first_block, const std::int32_t (&nn)[3],
                      const std::int32_t (&no)[3], std::int32_t& node, NodeHarmonics& harmonics) {
    for (int ii = 0; ii < 3; ++ii) {
        const std::int32_t sought = nn[ii];
        // For nn = {4, 7, 8} from block 1, this passes over blocks 1 to 3, loads 4, passes over 5
        // and 6, loads 7, then loads 8 at once. The nodes must be strictly ascending: after a
        // repeated node the next block would be read in its place.
        const std::int32_t ibeg = ii == 0 ? first_block : nn[ii - 1] + 1;
        // Each block passed over is exactly three records, not looked at.
        for (std::int32_t m = ibeg; m <= sought - 1; ++m) {
            // Only the number of records is checked here. A passed-over block of more or fewer
            // lines shifts the place, which shows only in the node number compared after the load.
            if (tdb.skip(3) != 3) {
                fail_file(tdb.name(), tdb.line() + 1,
                          "expected the block of node " + std::to_string(m) + ", found the end of the file");
            }
        }
        // Assigned before the comparison, so the caller's node holds the number found even when
        // NodeError is thrown.
        node = read_node_block(tdb, nhc, sought, harmonics.slot(no[ii]));
        if (node != sought) throw NodeError(sought, node);
    }
}

}  // namespace tides
