// The sequential database loader: the header, blocks passed over without being looked at, the
// three nodes loaded into the slots they came from with their phases in degrees as read, the
// node check; and the conversion of those phases to radians.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "harmonics/angles.h"
#include "input/constituent_database.h"
#include "failures/file_failure.h"
#include "support/fixtures.h"
#include "support/run_tool.h"

namespace tides {
namespace {

using tides_test::database;
using tides_test::NodeBlock;
using tides_test::ScratchDir;

// Block m holds elevation amplitude m and phase 10 m, east 100 + m, north 200 + m.
std::vector<NodeBlock> numbered_blocks(int count) {
    std::vector<NodeBlock> blocks;
    for (int m = 1; m <= count; ++m) {
        const std::string a = std::to_string(m);
        // The zero pads m to two digits, so node 9 gives 109 and 209 and node 10 gives 110 and
        // 210. This holds up to m = 99, as 100 would give 1100.
        blocks.push_back({a + " " + std::to_string(10 * m), "1" + std::string(m < 10 ? "0" : "") + a + " 0",
                          "2" + std::string(m < 10 ? "0" : "") + a + " 0"});
    }
    return blocks;
}

// Ascending node numbers and the element slot of each.
struct NodeOrder {
    // The arrays pair by index: node nn[i] goes to slot no[i]. With {5, 6, 9} and {2, 3, 1}, node
    // 9 lands in slot 1.
    std::int32_t nn[3];
    std::int32_t no[3];
};

struct Load {
    ConstituentTable constituents;
    NodeHarmonics harmonics;
};

// Each call overwrites the same file and starts with a fresh RecordInput and empty results, so a
// test can load several databases in one directory. A failure leaves as the loader's exception,
// and no partial Load comes back.
Load load(const ScratchDir& dir, const std::string& tdb, NodeOrder order) {
    dir.write("coastdata.tdb", tdb);
    Load result;
    RecordInput input;
    load_node_harmonics(input, (dir.path() / "coastdata.tdb").string(), order.nn, order.no, result.constituents,
                        result.harmonics);
    return result;
}

TEST(Database, LoadsNodesIntoTheirElementSlots) {
    ScratchDir dir;
    const Load l = load(dir, database({"M2"}, numbered_blocks(10)), NodeOrder{{5, 6, 9}, {2, 3, 1}});
    EXPECT_EQ(l.constituents.nhc, 1);
    // Constituents count from 1, and the name is padded with blanks to ten characters.
    EXPECT_EQ(l.constituents.name[1], "M2        ");
    EXPECT_EQ(l.constituents.npp, 10);
    // The highest node asked for is 9, though the file goes on to block 10.
    EXPECT_EQ(l.constituents.node, 9);
    EXPECT_EQ(l.harmonics.slot(2)[1].quantities[0].amp, 5.0f);
    EXPECT_EQ(l.harmonics.slot(3)[1].quantities[0].amp, 6.0f);
    EXPECT_EQ(l.harmonics.slot(1)[1].quantities[0].amp, 9.0f);
    EXPECT_EQ(l.harmonics.slot(1)[1].quantities[1].amp, 109.0f);
    EXPECT_EQ(l.harmonics.slot(1)[1].quantities[2].amp, 209.0f);
    EXPECT_EQ(l.harmonics.slot(1)[1].quantities[0].pha, 90.0f);  // degrees as read
}

TEST(Database, LoadedRecordMayRunOverTwoLinesButSkippedBlocksAreThreeLines) {
    ScratchDir dir;
    // Two constituents need four values a record. Block 4 has no numbers to parse, so the load
    // succeeds only if that block is passed over by its line count.
    std::string tdb = database({"M2", "S2"}, {{"1 0 1 0", "1 0 1 0", "1 0 1 0"},
                                              {"2 0 2 0", "2 0 2 0", "2 0 2 0"},
                                              {"3 0 3 0", "3 0 3 0", "3 0 3 0"},
                                              {"junk that is never read", "", ""},
                                              {"5 0 5 0", "5 0 5 0", "5 0 5 0"}});
    // The leading line end ties the match to the start of a line. The pattern is 11 characters
    // long, and the second constituent's pair moves to the added line, which the check of slot 1
    // then reads.
    tdb.replace(tdb.find("\n2 2 0 2 0\n"), 11, "\n2 2 0\n2 0\n");  // node 2's first record over two lines
    const Load l = load(dir, tdb, NodeOrder{{2, 3, 5}, {1, 2, 3}});
    EXPECT_EQ(l.harmonics.slot(1)[2].quantities[0].amp, 2.0f);
    EXPECT_EQ(l.harmonics.slot(2)[2].quantities[0].amp, 3.0f);
    EXPECT_EQ(l.harmonics.slot(3)[2].quantities[2].amp, 5.0f);
}

TEST(Database, MissingBlockIsTheNodeError) {
    ScratchDir dir;
    std::vector<NodeBlock> blocks = numbered_blocks(9);
    // After the erase, indexes 6 and 7 hold the values of nodes 8 and 9, and their node fields are
    // set to match.
    blocks.erase(blocks.begin() + 6);  // no block for node 7: the block of node 8 stands in its place
    blocks[6].node = 8;
    blocks[7].node = 9;
    try {
        // Blocks 3 to 6 are passed over, so the seventh block is the one checked against node 7,
        // and it carries 8.
        load(dir, database({"M2"}, blocks), NodeOrder{{2, 7, 9}, {1, 2, 3}});
        ADD_FAILURE() << "no node error";
    } catch (const NodeError& error) {
        EXPECT_EQ(error.sought, 7);
        EXPECT_EQ(error.found, 8);
    }
}

TEST(Database, NoConstituents) {
    ScratchDir dir;
    // With no constituents a record needs no values, yet each block still takes three lines. Text
    // after the node number, and the x and y lines, must not cause a failure.
    const Load l = load(dir, "0 constituents\n3\n1\n\n\n2 extra\n\n\n3\nx\ny\n", NodeOrder{{1, 2, 3}, {3, 1, 2}});
    EXPECT_EQ(l.constituents.nhc, 0);
    EXPECT_EQ(l.constituents.npp, 3);
    EXPECT_EQ(l.constituents.node, 3);
}

TEST(Database, PhasesAreKeptInDegreesAndConvertWithThe32BitPi) {
    ScratchDir dir;
    const Load l =
        load(dir,
             database({"A", "B", "C", "D"}, {{"1 90 1 180 1 360 1 -90", "1 0 1 0 1 0 1 0", "1 0 1 0 1 0 1 0"},
                                             {"1 0 1 0 1 0 1 0", "1 90 1 180 1 360 1 -90", "1 0 1 0 1 0 1 0"},
                                             {"1 0 1 0 1 0 1 0", "1 0 1 0 1 0 1 0", "1 90 1 180 1 360 1 -90"}}),
             NodeOrder{{1, 2, 3}, {1, 2, 3}});
    // The comparison below is exact, so these must be the very floats the conversion gives. 360
    // becomes two pi, not 0, and -90 stays negative.
    const float half_pi = 1.57079637f, pi_value = 3.14159274f, two_pi = 6.28318548f;
    for (std::size_t q = 0; q < quantity_count; ++q) {  // slot q + 1 holds the angles in quantity q
        const std::vector<Harmonic>& slot = l.harmonics.slot(static_cast<int>(q) + 1);
        const float degrees[] = {90.0f, 180.0f, 360.0f, -90.0f}, radians[] = {half_pi, pi_value, two_pi, -half_pi};
        for (std::size_t k = 1; k <= 4; ++k) {
            EXPECT_EQ(slot[k].quantities[q].pha, degrees[k - 1]);
            EXPECT_EQ(degrees_to_radians(slot[k].quantities[q].pha), radians[k - 1]);
        }
    }
    EXPECT_EQ(l.constituents.name[1], "A         ");
}

TEST(Database, ShortFileIsAnInputFailure) {
    ScratchDir dir;
    struct Case {
        std::string tdb;
        NodeOrder order;
        std::string diagnostic;
    };
    const Case cases[] = {
        {database({"M2"}, numbered_blocks(3)), NodeOrder{{1, 2, 5}, {1, 2, 3}},
         "coastdata.tdb:13: expected the block of node 4, found the end of the file"},
        {"2\n" + tides_test::constituent_line("M2"), NodeOrder{{1, 2, 3}, {1, 2, 3}},
         "coastdata.tdb:3: expected the constituent line of constituent 2, found the end of the file"},
        {database({"M2"}, numbered_blocks(3)).substr(0, database({"M2"}, numbered_blocks(3)).size() - 6),
         NodeOrder{{1, 2, 3}, {1, 2, 3}},
         "coastdata.tdb:12: expected a real number (north velocity amplitude of constituent 1 for node 3), found "
         "the end of the file"},
    };
    for (const Case& c : cases) {
        try {
            load(dir, c.tdb, c.order);
            ADD_FAILURE() << "no failure for " << c.diagnostic;
        } catch (const FileFailure& failure) {
            const std::string message = failure.what();
            // A substring search, because the loader was given a full path and the scratch
            // directory may stand before the file name.
            EXPECT_NE(message.find(c.diagnostic), std::string::npos) << message;
        }
    }
}

}  // namespace
}  // namespace tides
