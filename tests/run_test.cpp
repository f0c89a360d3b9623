// End-to-end runs of the built tool on small fixtures, compared byte for byte: the results file,
// the diagnostic log, diag.out, the console, standard error and the exit status. Broken inputs
// that stop the run with a diagnostic are in bad_input_test.cpp. Every case runs through both
// executables, the tool and its reference design.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/expected.h"
#include "support/fixtures.h"
#include "support/run_tool.h"

namespace tides_test {
namespace {

// The parameter names the executable that a case hands to run_tool, so each case must hold for
// every entry of tool_binaries with the same expected bytes.
class Run : public ::testing::TestWithParam<std::string> {};

const std::string& header = results_header;
const std::string& closing = closing_lines;

// Two constituents; nodes 1 and 4 carry the values that the two positions pick up exactly.
std::string two_constituent_database() {
    // Each row is one node, in the order of the node numbers, and each of its three strings is one
    // quantity with an amplitude and a phase per constituent: "0.5 0.0 0.25 90.0" is 0.5 at 0
    // degrees for M2 and 0.25 at 90 degrees for K1. Nodes 2 and 3 hold 9 and 10 so that any share
    // of them in a result would show.
    return database({"M2", "K1"}, {
                                      {"0.5 0.0 0.25 90.0", "0.1 45.0 0.2 270.0", "0.0 0.0 1.5 180.0"},
                                      {"9.0 10.0 9.0 10.0", "9.0 10.0 9.0 10.0", "9.0 10.0 9.0 10.0"},
                                      {"9.0 10.0 9.0 10.0", "9.0 10.0 9.0 10.0", "9.0 10.0 9.0 10.0"},
                                      {"1.25 270.0 2.0 0.0", "0.3 90.0 0.0 33.0", "0.05 0.0 0.4 45.0"},
                                  });
}

// Both positions lie on a corner of the mesh, where one node has weight 1 and the others 0, so the
// results are the database's own numbers. The database is ordered by node, the results by
// constituent and then by position.
TEST_P(Run, WorkedExampleOfTwoConstituentsAndTwoPositions) {
    ScratchDir dir;
    dir.write("tides.in", "2\n0.0 0.0\n0.0 1.0\n");
    dir.write("coastdata.grd", square_mesh);
    dir.write("coastdata.tdb", two_constituent_database());
    RunResult run = run_tool(dir, {}, GetParam());

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The coordinates that open a data line; they come again under every constituent.
    const std::string p1 = "    0.000000     0.000000  ";
    const std::string p2 = "    0.000000     1.000000  ";
    EXPECT_EQ(dir.read("tides.out"),
              header + "\n\n M2        \n\n" + p1 +
                  " 0.50000E+00     0.000    0.10000E+00    45.000    0.00000E+00     0.000\n" + p2 +
                  " 0.12500E+01   270.000    0.30000E+00    90.000    0.50000E-01     0.000\n" + "\n\n K1        \n\n" +
                  p1 + " 0.25000E+00    90.000    0.20000E+00   270.000    0.15000E+01   180.000\n" + p2 +
                  " 0.20000E+01     0.000    0.00000E+00     0.000    0.40000E+00    45.000\n");
    // The log and the console share these reports. The log alone also holds the position blocks,
    // and it has all of them before the first report.
    const std::string reports =
        element_report("       1", "       1       2       3") + element_report("       2", "       1       3       4");
    EXPECT_EQ(dir.read("tides.dia"),
              position_block("   0.000000", "   0.000000") + position_block("   0.000000", "   1.000000") + reports);
    EXPECT_EQ(run.out, mesh_progress + reports + closing);
    EXPECT_EQ(dir.read("diag.out"), "");
}

// The mesh is still read, as its progress lines show, but the position line after the count is
// ignored and the database is never needed: the run ends with status 0 without one.
TEST_P(Run, CountOfZeroOrLessReadsTheMeshAndProcessesNothing) {
    for (const char* count : {"0", "-3"}) {
        SCOPED_TRACE(count);
        ScratchDir dir;
        dir.write("tides.in", std::string(count) + "\n1.0 2.0\n");
        dir.write("coastdata.grd", square_mesh);
        // Any of these bytes left in place would break the comparison with the bare header below.
        dir.write("tides.out", std::string(5000, 'x'));  // left by an earlier run
        dir.write("tides.dia", "old log\n");
        RunResult run = run_tool(dir, {}, GetParam());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, mesh_progress + closing);
        EXPECT_EQ(dir.read("tides.out"), header);
        EXPECT_EQ(dir.read("tides.dia"), "");
        EXPECT_TRUE(dir.exists("diag.out"));
        EXPECT_FALSE(dir.exists("coastdata.tdb"));
    }
}

// The counts line gives elements, then nodes. In the third mesh element 150000000 lies above the
// count of 2, and the error reported is the gap it leaves at element 2, without a line number
// because no line defines that element.
TEST_P(Run, NumbersBelowOneAndElementsNumberedAboveTheCountAreRefused) {
    struct Case {
        const char* mesh;
        const char* diagnostic;
    };
    const Case cases[] = {
        {"mesh\n0 2\n1 0 0\n-4 1 0\n", "coastdata.grd:4: node number -4 is below 1"},
        {"mesh\n1 3\n1 0 0\n2 1 0\n3 0 1\n0 3 1 2 3\n", "coastdata.grd:6: element number 0 is below 1"},
        {"mesh\n2 3\n1 0 0\n2 1 0\n3 0 1\n1 3 1 2 3\n150000000 3 1 2 3\n",
         "coastdata.grd: element 2 is not defined by any element line (the counts line gives 2 elements)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mesh);
        ScratchDir dir;
        // A count of 0 keeps positions and database out of it, so the status comes from the mesh
        // alone.
        dir.write("tides.in", "0\n");
        dir.write("coastdata.grd", c.mesh);
        RunResult run = run_tool(dir, {}, GetParam());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, std::string(c.diagnostic) + "\n");
    }
}

// Node numbers far sparser than their lines: the nodes keep their numbers in the report and in
// the database, and their order.
TEST_P(Run, SparseNodeNumbers) {
    // The element line lists its nodes as 3000 5 2000, while the report expects them in ascending
    // order, 5 2000 3000.
    ScratchDir dir;
    dir.write("tides.in", "1\n0.25 0.5\n");
    dir.write("coastdata.grd", "sparse\n1 3\n3000 0 0\n5 1 0\n2000 0 1\n1 3 3000 5 2000\n");
    // Index i holds node i + 1, so blocks[4] is node 5. The list has to reach node 3000 although
    // the mesh has three nodes, and the zeros elsewhere make a value picked from a wrong node
    // change the sum: 0.25 x 1 + 0.5 x 3 + 0.25 x 2 = 2.25.
    std::vector<NodeBlock> blocks(3000, NodeBlock{"0 0", "0 0", "0 0"});
    blocks[4] = {"1.0 0.0", "1.0 0.0", "1.0 0.0"};
    blocks[1999] = {"3.0 0.0", "3.0 0.0", "3.0 0.0"};
    blocks[2999] = {"2.0 0.0", "2.0 0.0", "2.0 0.0"};
    dir.write("coastdata.tdb", database({"M2"}, blocks));
    RunResult run = run_tool(dir, {}, GetParam());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, mesh_progress + element_report("       1", "       5    2000    3000") + closing);
    // 0.25 of node 5, 0.5 of node 2000 and 0.25 of node 3000.
    EXPECT_EQ(
        dir.read("tides.out"),
        header + "\n\n M2        \n\n" +
            "    0.250000     0.500000   0.22500E+01     0.000    0.22500E+01     0.000    0.22500E+01     0.000\n");
}

TEST_P(Run, PositionTooFarForAnyIndexIsBlamedOnThePositionList) {
    ScratchDir dir;
    dir.write("tides.in", "2\n0.25 0.5\n1e26 0.5\n");
    dir.write("coastdata.grd", square_mesh);
    dir.write("coastdata.tdb", database({"M2"}, std::vector<NodeBlock>(4, NodeBlock{"1 0", "1 0", "1 0"})));
    RunResult run = run_tool(dir, {}, GetParam());
    EXPECT_EQ(run.status, 1);
    // The index in the warning is 1e25, the same figure that a mesh without any usable element
    // gives.
    EXPECT_EQ(run.out, mesh_progress + element_report("       2", "       1       3       4") +
                           warning_block("   0.100000E+26"));
    EXPECT_EQ(run.err,
              "tides.in:3: position 2 (longitude 1e+26, latitude 0.5) lies so far from the mesh that no element's "
              "proximity index can be computed for it\n");
    // Position 1 was located, yet no result of it is written: a run that stops at a later position
    // leaves only the header.
    EXPECT_EQ(dir.read("tides.out"), header);
}

// A position outside the mesh is served by extending an element beyond its edge. The warning comes
// before the element's report, and the status stays 0; under --strict the same position ends a run
// with 3, as the cases for --quiet expect. Nodes 3 and 4 hold 7, so a weight on either would move
// the result away from 5.
TEST_P(Run, PositionOutsideTheMeshIsWarnedAndExtrapolated) {
    ScratchDir dir;
    dir.write("tides.in", "1\n2.0 0.0\n");
    dir.write("coastdata.grd", square_mesh);
    // Weights at (2, 0) in element 1 are -1, 2, 0: 5 = -1 x 1 + 2 x 3.
    dir.write("coastdata.tdb", database({"M2"}, {{"1.0 0.0", "1.0 0.0", "1.0 0.0"},
                                                 {"3.0 0.0", "3.0 0.0", "3.0 0.0"},
                                                 {"7.0 0.0", "7.0 0.0", "7.0 0.0"},
                                                 {"7.0 0.0", "7.0 0.0", "7.0 0.0"}}));
    RunResult run = run_tool(dir, {}, GetParam());
    EXPECT_EQ(run.status, 0);
    const std::string warning = warning_block("   0.200000E+01");
    const std::string report = element_report("       1", "       1       2       3");
    EXPECT_EQ(run.out, mesh_progress + warning + report + closing);
    EXPECT_EQ(dir.read("tides.dia"), position_block("   2.000000", "   0.000000") + warning + report);
    EXPECT_EQ(
        dir.read("tides.out"),
        header + "\n\n M2        \n\n" +
            "    2.000000     0.000000   0.50000E+01     0.000    0.50000E+01     0.000    0.50000E+01     0.000\n");
}

// Position 1 uses nodes 1, 2 and 3 and passes; position 2 needs node 4 and meets the wrong block.
// Position 3 would need only good nodes, but the run ends before its report, although its position
// block is already in the log.
TEST_P(Run, NodeErrorAtSecondOfThreePositionsEndsWithStatusOne) {
    ScratchDir dir;
    dir.write("tides.in", "3\n0.75 0.25\n0.25 0.75\n0.75 0.25\n");
    dir.write("coastdata.grd", square_mesh);
    std::string tdb =
        database({"M2"}, {{"1 0", "1 0", "1 0"}, {"1 0", "1 0", "1 0"}, {"1 0", "1 0", "1 0"}, {"1 0", "1 0", "1 0"}});
    // The search text is 7 characters long, line breaks included, and the replacement has the same
    // length. The leading line break ties the match to the start of a line, where the node number
    // stands.
    tdb.replace(tdb.rfind("\n4 1 0\n"), 7, "\n5 1 0\n");  // the block of node 4 claims to be node 5
    dir.write("coastdata.tdb", tdb);
    RunResult run = run_tool(dir, {}, GetParam());
    EXPECT_EQ(run.status, 1);
    // This error is told on the console and not on standard error, unlike the refusals of bad
    // input.
    EXPECT_EQ(run.err, "");
    const std::string report1 = element_report("       1", "       1       2       3");
    const std::string report2 = element_report("       2", "       1       3       4");
    EXPECT_EQ(run.out, mesh_progress + report1 + report2 +
                           " ERROR FINDING NODE            4 PROGRAM HAS FOUND NODE            5 IN ITS PLACE\n"
                           "  PROGRAM WILL NOW BE TERMINATED\n");
    EXPECT_EQ(dir.read("tides.dia"), position_block("   0.750000", "   0.250000") +
                                         position_block("   0.250000", "   0.750000") +
                                         position_block("   0.750000", "   0.250000") + report1 + report2);
    EXPECT_EQ(dir.read("tides.out"), header);
    EXPECT_TRUE(dir.exists("diag.out"));
}

TEST_P(Run, DatabaseWithoutConstituentsWritesTheHeaderAlone) {
    ScratchDir dir;
    dir.write("tides.in", "1\n0.75 0.25\n");
    dir.write("coastdata.grd", square_mesh);
    // No constituent, four nodes, then blocks for nodes 1 to 3 only, which are all that this
    // position's element uses. A block keeps its three lines even when they carry no values.
    dir.write("coastdata.tdb", "0\n4\n1\n\n\n2\n\n\n3\n\n\n");
    RunResult run = run_tool(dir, {}, GetParam());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, mesh_progress + element_report("       1", "       1       2       3") + closing);
    EXPECT_EQ(dir.read("tides.out"), header);
}

// Two positions are asked for, but the run stops at the first, so a single warning is expected.
// The flat element has its nodes at (0, 0), (1, 0) and (2, 0), on one line, and so has no area. No
// database is written, as the refusal comes before one is needed.
TEST_P(Run, NoUsableElementIsWarnedThenRefused) {
    struct Case {
        const char* mesh;
    };
    const Case cases[] = {
        {"no elements\n0 2\n1 0 0\n2 1 0\n"},
        {"one flat element\n1 3\n1 0 0\n2 1 0\n3 2 0\n1 3 1 2 3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mesh);
        ScratchDir dir;
        dir.write("tides.in", "2\n0.5 0.5\n0.5 0.5\n");
        dir.write("coastdata.grd", c.mesh);
        RunResult run = run_tool(dir, {}, GetParam());
        EXPECT_EQ(run.status, 1);
        const std::string warning = warning_block("   0.100000E+26");
        EXPECT_EQ(run.out, mesh_progress + warning);
        EXPECT_EQ(run.err,
                  "coastdata.grd: no element of the mesh can serve position 1 (the mesh has no element, or none of "
                  "its elements has a usable area)\n");
        EXPECT_EQ(dir.read("tides.out"), header);
    }
}

// Every file of the directory with its bytes.
std::map<std::string, std::string> snapshot(const ScratchDir& dir) {
    // Keyed by bare file name, so that two directories compare equal whatever their paths and the
    // order in which their entries are listed.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        files[entry.path().filename().string()] = read_file(entry.path());
    }
    return files;
}

// --quiet takes the warning blocks and element reports off the console and changes nothing
// else: every file (the tidy ones too), standard error and the status are those of the same run
// without it, on a normal end, under --strict, after the node error and after a refused position.
TEST_P(Run, QuietLeavesOnlyThePositionsBlocksOffTheConsole) {
    std::string node_error_tdb = database({"M2"}, std::vector<NodeBlock>(4, NodeBlock{"1 0", "1 0", "1 0"}));
    node_error_tdb.replace(node_error_tdb.rfind("\n4 1 0\n"), 7, "\n5 1 0\n");
    const std::string node_error_lines =
        " ERROR FINDING NODE            4 PROGRAM HAS FOUND NODE            5 IN ITS PLACE\n"
        "  PROGRAM WILL NOW BE TERMINATED\n";
    struct Case {
        const char* what;
        std::string tides_in;
        std::string tdb;
        std::vector<std::string> args;  // --quiet is added to them
        int status;
        // The whole console under --quiet, the error lines of a failed run included.
        std::string quiet_out;
    };
    // A position outside the mesh gives status 3 under --strict. For the position too far away
    // nothing follows the mesh progress on the quiet console, since the reason goes to standard
    // error, whereas the lines of the node error stay on the console.
    const Case cases[] = {
        {"inside and outside",
         "3\n0.75 0.25\n2.0 0.0\n0.25 0.75\n",
         two_constituent_database(),
         {},
         0,
         mesh_progress + closing},
        {"strict with a tidy output",
         "2\n2.0 0.0\n0.25 0.75\n",
         two_constituent_database(),
         {"--strict", "--csv", "out.csv"},
         3,
         mesh_progress + closing},
        {"no position", "0\n", "", {}, 0, mesh_progress + closing},
        {"node error", "3\n0.75 0.25\n0.25 0.75\n0.75 0.25\n", node_error_tdb, {}, 1, mesh_progress + node_error_lines},
        {"position too far", "2\n0.25 0.5\n1e26 0.5\n", two_constituent_database(), {}, 1, mesh_progress},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A directory for each run, so that neither finds the other's output.
        ScratchDir loud_dir, quiet_dir;
        for (const ScratchDir* dir : {&loud_dir, &quiet_dir}) {
            dir->write("tides.in", c.tides_in);
            dir->write("coastdata.grd", square_mesh);
            // An empty string stands for no database file at all.
            if (!c.tdb.empty()) dir->write("coastdata.tdb", c.tdb);
        }
        std::vector<std::string> quiet_args = c.args;
        // The flag goes in the middle to show that it need not come first. Of three arguments, 3 /
        // 2 = 1 puts it between --strict and --csv, never between --csv and its file name; with no
        // arguments it stands alone.
        quiet_args.insert(quiet_args.begin() + static_cast<std::ptrdiff_t>(quiet_args.size() / 2), "--quiet");
        RunResult loud = run_tool(loud_dir, c.args, GetParam());
        RunResult quiet = run_tool(quiet_dir, quiet_args, GetParam());
        EXPECT_EQ(loud.status, c.status);
        EXPECT_EQ(quiet.status, c.status);
        EXPECT_EQ(quiet.out, c.quiet_out);
        // With no position there are no blocks, and both consoles are the same.
        if (c.tides_in != "0\n") {
            EXPECT_NE(loud.out, quiet.out);  // there were blocks to leave off
        }
        EXPECT_EQ(quiet.err, loud.err);
        EXPECT_EQ(snapshot(quiet_dir), snapshot(loud_dir));
    }
}

// The suffix is chosen by index, so it relies on the tool standing first in tool_binaries.
// GoogleTest requires unique names within a suite, so a third executable would need a name of its
// own here.
INSTANTIATE_TEST_SUITE_P(BothExecutables, Run, ::testing::ValuesIn(tool_binaries),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.index == 0 ? std::string("tool") : std::string("reference");
                         });

}  // namespace
}  // namespace tides_test
