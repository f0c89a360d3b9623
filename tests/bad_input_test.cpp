// Broken inputs end to end, one table: every row changes the small valid case (one position in
// the unit square, a database of one constituent) in one way and gives the diagnostic line it
// must produce and how far the run got, which fixes the console, tides.dia, tides.out and
// whether diag.out exists. Every row runs through both executables, which must agree byte for
// byte, in a child with a deadline (no input may hang the tool) and an address-space cap (no
// input may claim memory for a count it did not read).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/small_case.h"

namespace tides_test {
namespace {

// How far a run got before it stopped; what the outputs then hold for the base position.
enum class Stage { opening, positions, mesh_counts, node_table, element_table, database, complete };

struct Outputs {
    std::string out;
    std::optional<std::string> tides_out;
    std::string dia;
    bool diag_out = true;
};

Outputs outputs_at(Stage stage) {
    switch (stage) {
        case Stage::opening: return {"", "", "", false};  // before the results header
        case Stage::positions: return {"", results_header, "", false};
        case Stage::mesh_counts: return {"", results_header, block_of_base, false};
        case Stage::node_table: return {nodes_progress, results_header, block_of_base};
        case Stage::element_table: return {nodes_progress + elements_progress, results_header, block_of_base};
        case Stage::database: return {mesh_progress + report_of_base, results_header, block_of_base + report_of_base};
        case Stage::complete:
            return {mesh_progress + report_of_base + closing_lines, results_of_base, block_of_base + report_of_base};
    }
    return {};
}

struct Row {
    Row(std::string name, std::vector<Entry> changes, std::string err, Stage stage, std::optional<std::string> dia = {},
        std::optional<std::string> out = {}, std::optional<std::string> results = {}, bool unprivileged = false,
        bool by_agreement = false)
        : name(std::move(name)), changes(std::move(changes)), err(std::move(err)), stage(stage), dia(std::move(dia)),
          out(std::move(out)), results(std::move(results)), unprivileged(unprivileged), by_agreement(by_agreement) {}

    std::string name;
    std::vector<Entry> changes;  // to the base case
    std::string err;             // the whole standard error; "" for a run that must succeed
    Stage stage;
    std::optional<std::string> dia;  // where the row's positions are not the base one
    std::optional<std::string> out;
    std::optional<std::string> results;
    bool unprivileged;  // run as a user who is not root
    bool by_agreement;  // the outputs are whatever the designs agree on; status and stderr as given
};

Entry in(const std::string& content) { return {"tides.in", Make::file, content}; }
Entry grd(const std::string& content) { return {"coastdata.grd", Make::file, content}; }
Entry tdb(const std::string& content) { return {"coastdata.tdb", Make::file, content}; }
Entry made(const std::string& name, Make make, const std::string& content = "") { return {name, make, content}; }

// The base mesh with its first `from` replaced by `to`; likewise for the database and positions.
std::string grd_with(const std::string& from, const std::string& to) { return edited(square_mesh, from, to); }
std::string tdb_with(const std::string& from, const std::string& to) { return edited(base_tdb, from, to); }

// Every line end written as CR LF.
std::string crlf(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
}

void check_row(const Row& row) {
    SCOPED_TRACE(row.name);
    CaseSetup setup;
    setup.entries = with_changes(base_case, row.changes);
    setup.unprivileged = row.unprivileged;
    const CaseOutcome fast = run_case(tool_binaries[0], setup);
    if (fast.skipped) {
        std::cout << "[ SKIPPED ROW ] " << row.name << ": no user other than root can be taken\n";
        return;
    }
    const CaseOutcome reference = run_case(tool_binaries[1], setup);
    ASSERT_FALSE(fast.timed_out) << "the tool did not finish";
    ASSERT_FALSE(reference.timed_out) << "the reference design did not finish";
    EXPECT_TRUE(same_bytes(fast, reference))
        << "the designs disagree; reference design's stderr: " << reference.err << "\nstdout: " << reference.out;

    const Outputs expected = outputs_at(row.stage);
    EXPECT_EQ(fast.status, row.stage == Stage::complete ? 0 : 1);
    EXPECT_EQ(fast.err, row.err);
    if (row.by_agreement) return;
    EXPECT_EQ(fast.out, row.out.value_or(expected.out));
    EXPECT_EQ(fast.tides_out, row.results ? row.results : expected.tides_out);
    EXPECT_EQ(fast.tides_dia, row.dia.value_or(expected.dia));
    EXPECT_EQ(fast.diag_out.has_value(), expected.diag_out);
    if (fast.diag_out) {
        EXPECT_EQ(*fast.diag_out, "");
    }
    // The largest row reads a few megabytes; a table claimed for a count would take gigabytes.
    EXPECT_LT(fast.max_rss_kb, 256 * 1024);
    EXPECT_LT(reference.max_rss_kb, 256 * 1024);
}

// The message of a free-form value that does not read, as the tool words it.
std::string bad_value(const std::string& where, const std::string& kind, const std::string& what,
                      const std::string& found, const std::string& note = "") {
    return where + ": expected " + kind + " (" + what + "), found " + found + note + "\n";
}
const std::string an_integer = "an integer";
const std::string a_real = "a real number";
const std::string int_range = " (beyond the range of a 32-bit integer)";
const std::string real_range = " (beyond the range of a 32-bit real)";
const std::string end_of_file = "the end of the file";

// Large elements over a grid of small ones, for rows about the index's memory: nodes 1 to 4 the
// unit square (elements 1 and 2), 200 x 200 unit squares of two elements each from (3000, 3000),
// their nodes numbered so that the centre square's corners rank 5, 6, 207 and 206, and then
// either 8000 triangles that each cover the grid (their corners taken from three clusters of 20
// nodes about 400 from its centre) or 12000 diagonals about 140 long and 1 wide across it, made
// of the grid's own nodes. Every coordinate is an integer, so every index at the centre square is
// exact: there the grid's element 40203 and the large elements tie at 0 and the lowest number
// wins. Listing each large element in every cell its box meets took 2.6 GB and 1.5 GB.
enum class Large { none, covering, diagonals };
std::string grid_under(Large large, int n = 200) {
    const int half = n / 2, origin = 3000;
    const auto node = [&](int i, int j) {
        return 5 + (j - half + n + 1) % (n + 1) * (n + 1) + (i - half + n + 1) % (n + 1);
    };
    std::string nodes = "1 0 0\n2 1 0\n3 1 1\n4 0 1\n", elements = "1 3 1 2 3\n2 3 1 3 4\n";
    int node_count = 4, element_count = 2;
    for (int jj = 0; jj <= n; ++jj) {
        for (int ii = 0; ii <= n; ++ii) {
            const int i = (ii + half) % (n + 1), j = (jj + half) % (n + 1);
            nodes +=
                std::to_string(node(i, j)) + " " + std::to_string(origin + i) + " " + std::to_string(origin + j) + "\n";
            ++node_count;
        }
    }
    const auto element = [&](int a, int b, int c) {
        elements += std::to_string(++element_count) + " 3 " + std::to_string(a) + " " + std::to_string(b) + " " +
                    std::to_string(c) + "\n";
    };
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            element(node(i, j), node(i + 1, j), node(i + 1, j + 1));
            element(node(i, j), node(i + 1, j + 1), node(i, j + 1));
        }
    }
    if (large == Large::covering) {
        const int first = node_count + 1;
        for (int cluster = 0; cluster < 3; ++cluster) {
            for (int k = 0; k < 20; ++k) {
                const double angle = (90.0 + 120.0 * cluster + 0.5 * (k - 10)) * 3.141592653589793 / 180.0;
                const double radius = 2 * n + k % 5;
                const long x = std::lround(origin + half + radius * std::cos(angle));
                const long y = std::lround(origin + half + radius * std::sin(angle));
                nodes += std::to_string(++node_count) + " " + std::to_string(x) + " " + std::to_string(y) + "\n";
            }
        }
        for (int a = 0; a < 20; ++a) {
            for (int b = 0; b < 20; ++b) {
                for (int c = 0; c < 20; ++c) element(first + a, first + 20 + b, first + 40 + c);
            }
        }
    } else if (large == Large::diagonals) {
        for (int k = 0; k < 12000; ++k) {
            const int r = k / 2, i = r % 49, j = r / 49 % 49, length = 140 + r / 2401;
            if (k % 2 == 0) {
                element(node(i, j), node(i + length, j + length), node(i + length - 1, j + length + 1));
            } else {
                element(node(i, j + length + 1), node(i + 1, j), node(i + length + 1, j + 1));
            }
        }
    }
    return "large over small\n" + std::to_string(element_count) + " " + std::to_string(node_count) + "\n" + nodes +
           elements;
}

std::vector<Row> rows() {
    const std::string sparse_mesh =
        "sparse\n2 4\n1 0.0 0.0\n2 1.0 0.0\n3 1.0 1.0\n1000000000 0.0 1.0\n1 3 1 2 3\n2 3 1 3 1000000000\n";
    const std::string two_in = "2\n0.5 0.25\n0.25 0.5\n";
    const std::string two_blocks =
        position_block("   0.500000", "   0.250000") + position_block("   0.250000", "   0.500000");
    const std::string in_element_2 = "1\n0.25 0.75\n";
    const std::string block_in_2 = position_block("   0.250000", "   0.750000");
    const std::string report_in_2 = element_report("       2", "       1       3       4");
    std::string five_blocks;
    for (const char* v : {"   1.000000", "   2.000000", "   3.000000", "   4.000000", "   5.000000"}) {
        five_blocks += position_block(v, v);
    }
    std::string twelve_tdb = "12\n";
    std::string twelve_results = results_header;
    std::string twelve_blocks;
    for (int k = 1; k <= 12; ++k) {
        const std::string name = "C" + std::to_string(k);
        twelve_tdb += constituent_line(name);
        twelve_results += constituent_heading(name) + data_line_of_base;
    }
    twelve_tdb += "4\n";
    for (int m = 1; m <= 4; ++m) {
        twelve_tdb += std::to_string(m) + repeated(" 0.5 10.0", 12) + "\n" + repeated("0.1 20.0 ", 12) + "\n" +
                      repeated("0.2,30.0,", 12) + "\n";
    }
    const std::string three_mb(3 << 20, 'x');
    // A strip of 151 unit squares, nodes 2k + 1 at (k, 0) and 2k + 2 at (k, 1), two elements a
    // square, and a position in the lower element of squares 1 to 150, which together need the
    // blocks of 301 nodes; the first needs nodes 3, 5 and 6, so block 1 is passed over. The
    // database promises 140000 constituents (blank constituent lines read as zeros and blank
    // names) and holds no block: 301 rows of 140000 would be 1.01 GB.
    std::string strip_grd = "strip\n302 304\n", strip_in = "150\n", strip_blocks;
    for (int k = 0; k <= 151; ++k) {
        strip_grd += std::to_string(2 * k + 1) + " " + std::to_string(k) + " 0\n";
        strip_grd += std::to_string(2 * k + 2) + " " + std::to_string(k) + " 1\n";
    }
    for (int k = 0; k <= 150; ++k) {
        const std::string a = std::to_string(2 * k + 1), b = std::to_string(2 * k + 3), c = std::to_string(2 * k + 4),
                          d = std::to_string(2 * k + 2);
        strip_grd += std::to_string(2 * k + 1) + " 3 " + a + " " + b + " " + c + "\n";
        strip_grd += std::to_string(2 * k + 2) + " 3 " + a + " " + c + " " + d + "\n";
    }
    for (int k = 1; k <= 150; ++k) {
        strip_in += std::to_string(k) + ".75 0.25\n";
        char x[16];
        std::snprintf(x, sizeof x, "%11.6f", k + 0.75);
        strip_blocks += position_block(x, "   0.250000");
    }
    const std::string strip_report = element_report("       3", "       3       5       6");
    const std::string many_constituents_tdb = "140000\n" + std::string(140000, '\n') + "4\n";
    // Blocks whose first record runs over two lines.
    const std::string block_1_over_four = edited(base_tdb, "1 0.5 10.0\n", "1 0.5\n10.0\n");
    const std::string block_2_over_four = edited(base_tdb, "2 0.5 10.0\n", "2 0.5\n10.0\n");
    const std::string block_3_over_four = edited(base_tdb, "3 0.5 10.0\n", "3 0.5\n10.0\n");
    const std::string under_in = "2\n0.75 0.25\n3100.75 3100.25\n";
    const std::string under_tdb = "1\n" + m2_line + "207\n" + node_blocks(1, 207);
    const std::string under_blocks = block_of_base + position_block("3100.750000", "3100.250000");
    const std::string under_reports = report_of_base + element_report("   40203", "       5       6     207");
    const std::string under_results =
        results_of_base +
        " 3100.750000  3100.250000   0.50000E+00    10.000    0.10000E+00    20.000    0.20000E+00    30.000\n";
    // Positions 1e3 to 1e30 from the centre of a grid of 40 x 40 squares along the axes, the diagonals and between:
    // every distance up to where no index can be computed, which ends the run (beyond about 1e19
    // off the axes, beyond about 1e26 on them).
    std::string far_in;
    int far_count = 0;
    for (const char* distance : {"1e3", "1e4", "1e5", "1e6", "1e8", "1e10", "1e15", "1e18", "1e22"}) {
        const double d = std::stod(distance);
        for (const auto& [dx, dy] :
             std::vector<std::pair<double, double>>{{1, 0}, {0, -1}, {0.6, 0.8}, {-0.8, 0.6}, {-0.7071, -0.7071}}) {
            if (d > 1e19 && dx != 0 && dy != 0) continue;
            char line[64];
            std::snprintf(line, sizeof line, "%.9g %.9g\n", 3020 + dx * d, 3020 + dy * d);
            far_in += line;
            ++far_count;
        }
    }
    const std::string far_tdb = "1\n" + m2_line + "1685\n" + node_blocks(1, 1685);
    far_in = std::to_string(far_count + 1) + "\n" + far_in + "1e30 3020\n";
    const std::string forty_five_e_acute = repeated("\xC3\xA9", 45);

    return {
        // Files that are missing, empty, directories, unreadable, FIFOs.
        {"missing tides.in",
         {made("tides.in", Make::absent)},
         "tides.in: cannot be opened for reading: No such file or directory\n",
         Stage::opening},
        {"missing coastdata.grd",
         {made("coastdata.grd", Make::absent)},
         "coastdata.grd: cannot be opened for reading: No such file or directory\n",
         Stage::opening},
        {"missing coastdata.tdb",
         {made("coastdata.tdb", Make::absent)},
         "coastdata.tdb: cannot be opened for reading: No such file or directory\n",
         Stage::database},
        {"empty tides.in",
         {in("")},
         bad_value("tides.in:1", an_integer, "count of positions", end_of_file),
         Stage::positions},
        {"tides.in of blank lines",
         {in("  \n\t\n")},
         bad_value("tides.in:3", an_integer, "count of positions", end_of_file),
         Stage::positions},
        {"empty coastdata.grd",
         {grd("")},
         "coastdata.grd:1: expected the title line, found the end of the file\n",
         Stage::mesh_counts},
        {"empty coastdata.tdb",
         {tdb("")},
         bad_value("coastdata.tdb:1", an_integer, "count of constituents", end_of_file),
         Stage::database},
        {"tides.in is a directory",
         {made("tides.in", Make::directory)},
         "tides.in:1: cannot be read: Is a directory\n",
         Stage::opening},
        {"coastdata.grd is a directory",
         {made("coastdata.grd", Make::directory)},
         "coastdata.grd:1: cannot be read: Is a directory\n",
         Stage::opening},
        {"coastdata.tdb is a directory",
         {made("coastdata.tdb", Make::directory)},
         "coastdata.tdb: is not a regular file: the database is read anew for every position\n",
         Stage::database},
        // A FIFO cannot be read anew for every position: it is refused before it is opened.
        {"coastdata.tdb is a FIFO fed the whole database",
         {made("coastdata.tdb", Make::fifo, base_tdb)},
         "coastdata.tdb: is not a regular file: the database is read anew for every position\n",
         Stage::database},
        {"unreadable tides.in",
         {made("tides.in", Make::unreadable, base_in)},
         "tides.in: cannot be opened for reading: Permission denied\n",
         Stage::opening,
         {},
         {},
         {},
         true},
        {"unreadable coastdata.grd",
         {made("coastdata.grd", Make::unreadable, square_mesh)},
         "coastdata.grd: cannot be opened for reading: Permission denied\n",
         Stage::opening,
         {},
         {},
         {},
         true},
        {"unreadable coastdata.tdb",
         {made("coastdata.tdb", Make::unreadable, base_tdb)},
         "coastdata.tdb: cannot be opened for reading: Permission denied\n",
         Stage::database,
         {},
         {},
         {},
         true},
        {"tides.in is a FIFO fed the whole list", {made("tides.in", Make::fifo, base_in)}, "", Stage::complete},
        {"tides.in is a FIFO fed a short list",
         {made("tides.in", Make::fifo, "1\n0.75")},
         bad_value("tides.in:3", a_real, "latitude of position 1", end_of_file),
         Stage::positions},
        {"coastdata.grd is a FIFO fed the whole mesh",
         {made("coastdata.grd", Make::fifo, square_mesh)},
         "",
         Stage::complete},
        {"coastdata.grd is a FIFO fed a short mesh",
         {made("coastdata.grd", Make::fifo, "unit square\n2 4\n1 0.0 0.0\n")},
         bad_value("coastdata.grd:4", an_integer, "node number", end_of_file),
         Stage::node_table},

        // Files that end early, at every section.
        {"tides.in ends inside a position",
         {in("2\n0.75 0.25\n0.25")},
         bad_value("tides.in:4", a_real, "latitude of position 2", end_of_file),
         Stage::positions,
         block_of_base},
        {"a count of 2147483647 over five positions",
         {in("2147483647\n1 1\n2 2\n3 3\n4 4\n5 5\n")},
         bad_value("tides.in:7", a_real, "longitude of position 6", end_of_file),
         Stage::positions,
         five_blocks},
        {"coastdata.grd ends after its title",
         {grd("unit square")},
         bad_value("coastdata.grd:2", an_integer, "count of elements", end_of_file),
         Stage::mesh_counts},
        {"coastdata.grd ends inside its counts",
         {grd("unit square\n2\n")},
         bad_value("coastdata.grd:3", an_integer, "count of node lines", end_of_file),
         Stage::mesh_counts},
        {"coastdata.grd ends inside the node table",
         {grd("unit square\n2 4\n1 0.0 0.0\n2 1.0 0.0\n")},
         bad_value("coastdata.grd:5", an_integer, "node number", end_of_file),
         Stage::node_table},
        {"coastdata.grd ends inside a node line",
         {grd("unit square\n2 4\n1 0.0 0.0\n2 1.0 0.0\n3 1.0")},
         bad_value("coastdata.grd:6", a_real, "latitude of node 3", end_of_file),
         Stage::node_table},
        {"coastdata.grd ends before the element table",
         {grd("unit square\n2 4\n1 0.0 0.0\n2 1.0 0.0\n3 1.0 1.0\n4 0.0 1.0\n")},
         bad_value("coastdata.grd:7", an_integer, "element number", end_of_file),
         Stage::element_table},
        {"coastdata.grd ends inside an element line",
         {grd(grd_with("2 3 1 3 4\n", "2 3 1"))},
         bad_value("coastdata.grd:9", an_integer, "second node of element 2", end_of_file),
         Stage::element_table},
        {"a count of 2147483647 elements over two element lines",
         {grd(grd_with("2 4\n", "2147483647 4\n"))},
         bad_value("coastdata.grd:9", an_integer, "element number", end_of_file),
         Stage::element_table},
        // Found by fuzzing: elements numbered up to the count claimed a table of that size at
        // their line, before the count was known to be there.
        {"a count of 2147483647 elements, one numbered 2000000000",
         {grd(edited(grd_with("2 4\n", "2147483647 4\n"), "1 3 1 2 3\n", "2000000000 3 1 2 3\n"))},
         bad_value("coastdata.grd:9", an_integer, "element number", end_of_file),
         Stage::element_table},
        {"a count of 2147483647 node lines over six lines",
         {grd(grd_with("2 4\n", "2 2147483647\n"))},
         bad_value("coastdata.grd:9", an_integer, "node number", end_of_file),
         Stage::node_table},
        {"coastdata.tdb ends after its count",
         {tdb("1\n")},
         "coastdata.tdb:2: expected the constituent line of constituent 1, found the end of the file\n",
         Stage::database},
        {"coastdata.tdb ends inside the constituent lines",
         {tdb("2\n" + m2_line)},
         "coastdata.tdb:3: expected the constituent line of constituent 2, found the end of the file\n",
         Stage::database},
        {"a count of 2147483647 constituents over three lines",
         {tdb("2147483647\n" + m2_line + m2_line + m2_line)},
         "coastdata.tdb:5: expected the constituent line of constituent 4, found the end of the file\n",
         Stage::database},
        {"coastdata.tdb ends before its node count",
         {tdb("1\n" + m2_line)},
         bad_value("coastdata.tdb:3", an_integer, "count of nodes", end_of_file),
         Stage::database},
        {"coastdata.tdb ends before the first block",
         {tdb("1\n" + m2_line + "4\n")},
         bad_value("coastdata.tdb:4", an_integer, "node number of the block of node 1", end_of_file),
         Stage::database},
        {"coastdata.tdb ends inside a block that is loaded",
         {tdb("1\n" + m2_line + "4\n" + node_blocks(1, 2) + "3 0.5 10.0\n0.1 20.0\n")},
         bad_value("coastdata.tdb:12", a_real, "north velocity amplitude of constituent 1 for node 3", end_of_file),
         Stage::database},
        {"coastdata.tdb ends inside a block that is passed over",
         {in(in_element_2), tdb("1\n" + m2_line + "4\n" + node_blocks(1, 1) + "2 0.5 10.0\n0.1 20.0\n")},
         "coastdata.tdb:9: expected the block of node 2, found the end of the file\n",
         Stage::database,
         block_in_2 + report_in_2,
         mesh_progress + report_in_2},

        // A bad token in every kind of field.
        {"1.5.2 as the count of positions",
         {in("1.5.2\n0.75 0.25\n")},
         bad_value("tides.in:1", an_integer, "count of positions", "\"1.5.2\""),
         Stage::positions},
        {"1e as a longitude",
         {in("1\n1e 0.25\n")},
         bad_value("tides.in:2", a_real, "longitude of position 1", "\"1e\""),
         Stage::positions},
        {"1e39 as a latitude",
         {in("1\n0.75 1e39\n")},
         bad_value("tides.in:2", a_real, "latitude of position 1", "\"1e39\"", real_range),
         Stage::positions},
        {"-3.5e38 as a latitude",
         {in("1\n0.75,-3.5e38\n")},
         bad_value("tides.in:2", a_real, "latitude of position 1", "\"-3.5e38\"", real_range),
         Stage::positions},
        {"2147483648 as the count of elements",
         {grd(grd_with("2 4\n", "2147483648 4\n"))},
         bad_value("coastdata.grd:2", an_integer, "count of elements", "\"2147483648\"", int_range),
         Stage::mesh_counts},
        {"0x10 as the count of node lines",
         {grd(grd_with("2 4\n", "2 0x10\n"))},
         bad_value("coastdata.grd:2", an_integer, "count of node lines", "\"0x10\""),
         Stage::mesh_counts},
        {"--3 as a node number",
         {grd(grd_with("1 0.0 0.0\n", "--3 0.0 0.0\n"))},
         bad_value("coastdata.grd:3", an_integer, "node number", "\"--3\""),
         Stage::node_table},
        {"a bare minus as a longitude",
         {grd(grd_with("2 1.0 0.0\n", "2 - 0.0\n"))},
         bad_value("coastdata.grd:4", a_real, "longitude of node 2", "\"-\""),
         Stage::node_table},
        {"a bare plus as a latitude",
         {grd(grd_with("3 1.0 1.0\n", "3 1.0 +\n"))},
         bad_value("coastdata.grd:5", a_real, "latitude of node 3", "\"+\""),
         Stage::node_table},
        {"inf as a latitude",
         {grd(grd_with("3 1.0 1.0\n", "3 1.0 inf\n"))},
         bad_value("coastdata.grd:5", a_real, "latitude of node 3", "\"inf\""),
         Stage::node_table},
        {"nan as a longitude",
         {grd(grd_with("4 0.0 1.0\n", "4 nan 1.0\n"))},
         bad_value("coastdata.grd:6", a_real, "longitude of node 4", "\"nan\""),
         Stage::node_table},
        {"a hexadecimal real as a longitude",
         {grd(grd_with("4 0.0 1.0\n", "4 0x1p3 1.0\n"))},
         bad_value("coastdata.grd:6", a_real, "longitude of node 4", "\"0x1p3\""),
         Stage::node_table},
        {"1e39 as an element number",
         {grd(grd_with("1 3 1 2 3\n", "1e39 3 1 2 3\n"))},
         bad_value("coastdata.grd:7", an_integer, "element number", "\"1e39\""),
         Stage::element_table},
        {"1.5.2 as the second value of an element line",
         {grd(grd_with("1 3 1 2 3\n", "1 1.5.2 1 2 3\n"))},
         bad_value("coastdata.grd:7", an_integer, "second value of the line of element 1", "\"1.5.2\""),
         Stage::element_table},
        {"-2147483649 as a node of an element",
         {grd(grd_with("2 3 1 3 4\n", "2 3 -2147483649 3 4\n"))},
         bad_value("coastdata.grd:8", an_integer, "first node of element 2", "\"-2147483649\"", int_range),
         Stage::element_table},
        {"3x as a node of an element, after two positions",
         {in(two_in), grd(grd_with("2 3 1 3 4\n", "2 3 1 3x 4\n"))},
         bad_value("coastdata.grd:8", an_integer, "second node of element 2", "\"3x\""),
         Stage::element_table,
         two_blocks},
        {"1e as the count of constituents",
         {tdb(tdb_with("1\n", "1e\n"))},
         bad_value("coastdata.tdb:1", an_integer, "count of constituents", "\"1e\""),
         Stage::database},
        {"0x10 as the count of nodes",
         {tdb(tdb_with("\n4\n", "\n0x10\n"))},
         bad_value("coastdata.tdb:3", an_integer, "count of nodes", "\"0x10\""),
         Stage::database},
        {"2147483648 as the node number of a block",
         {tdb(tdb_with("\n1 0.5", "\n2147483648 0.5"))},
         bad_value("coastdata.tdb:4", an_integer, "node number of the block of node 1", "\"2147483648\"", int_range),
         Stage::database},
        {"--3 as an elevation amplitude",
         {tdb(tdb_with("1 0.5 10.0", "1 --3 10.0"))},
         bad_value("coastdata.tdb:4", a_real, "elevation amplitude of constituent 1 for node 1", "\"--3\""),
         Stage::database},
        {"1.5.2 as an east velocity phase",
         {tdb(tdb_with("2 0.5 10.0\n0.1 20.0", "2 0.5 10.0\n0.1 1.5.2"))},
         bad_value("coastdata.tdb:8", a_real, "east velocity phase of constituent 1 for node 2", "\"1.5.2\""),
         Stage::database},
        {"-1e39 as a north velocity phase",
         {tdb(tdb_with("3 0.5 10.0\n0.1 20.0\n0.2 30.0", "3 0.5 10.0\n0.1 20.0\n0.2 -1e39"))},
         bad_value("coastdata.tdb:12", a_real, "north velocity phase of constituent 1 for node 3", "\"-1e39\"",
                   real_range),
         Stage::database},
        {"a block passed over is never looked at",
         {in(in_element_2), tdb(tdb_with("2 0.5 10.0\n", "junk --3 1.5.2\n"))},
         "",
         Stage::complete,
         block_in_2 + report_in_2,
         mesh_progress + report_in_2 + closing_lines,
         results_header + constituent_heading("M2") +
             "    0.250000     0.750000   0.50000E+00    10.000    0.10000E+00    20.000    0.20000E+00    30.000\n"},
        {"a frequency with two points",
         {tdb(tdb_with("     0.1405189025E-03", "     0.1405.89025E-03"))},
         "coastdata.tdb:2: expected a real number in columns 1-21 of the constituent line of constituent 1, found "
         "\"     0.1405.89025E-03\"\n",
         Stage::database},
        {"a letter in a nodal factor",
         {tdb(tdb_with("  1.0000000", "  1.00x0000"))},
         "coastdata.tdb:2: expected a real number in columns 22-32 of the constituent line of constituent 1, found "
         "\"  1.00x0000\"\n",
         Stage::database},
        {"an equilibrium argument beyond the range",
         {tdb(tdb_with("   0.00000000", "       1.0E39"))},
         "coastdata.tdb:2: expected a real number in columns 33-45 of the constituent line of constituent 1, found "
         "\"       1.0E39\" (beyond the range of a 32-bit real)\n",
         Stage::database},

        // Text that is no number, shown as one clean line.
        {"binary garbage as the count",
         {in(std::string("\0\x01\xff\xfe\x1b[31m\r\n", 11) + "0.75 0.25\n")},
         bad_value("tides.in:1", an_integer, "count of positions", "\"\\0\\x01\\xff\\xfe\\x1b[31m\""),
         Stage::positions},
        {"carriage returns alone end no line",
         {in("1\r0.75 0.25\r")},
         bad_value("tides.in:1", an_integer, "count of positions", "\"1\\r0.75\""),
         Stage::positions},
        {"a byte-order mark inside the file",
         {in("1\n\xEF\xBB\xBF"
             "0.75 0.25\n")},
         bad_value("tides.in:2", a_real, "longitude of position 1", "\"\\xef\\xbb\\xbf0.75\""),
         Stage::positions},
        {"a NUL inside a number",
         {in(std::string("1\n0.7\0"
                         "5 0.25\n",
                         13))},
         bad_value("tides.in:2", a_real, "longitude of position 1", "\"0.7\\05\""),
         Stage::positions},
        {"a broken UTF-8 sequence and a whole one",
         {in("1\n\xC3(\xC3\xA9 0.25\n")},
         bad_value("tides.in:2", a_real, "longitude of position 1", "\"\\xc3(\xC3\xA9\""),
         Stage::positions},
        {"a long token cut at forty characters",
         {in("1\n" + forty_five_e_acute + " 0.25\n")},
         bad_value("tides.in:2", a_real, "longitude of position 1", "\"" + repeated("\xC3\xA9", 40) + "...\""),
         Stage::positions},
        {"a token of three megabytes",
         {in("1\n" + three_mb + " 0.25\n")},
         bad_value("tides.in:2", a_real, "longitude of position 1", "\"" + std::string(40, 'x') + "...\""),
         Stage::positions},
        {"a count of three million digits",
         {in("1" + std::string(3 << 20, '0') + "\n0.75 0.25\n")},
         bad_value("tides.in:1", an_integer, "count of positions", "\"1" + std::string(39, '0') + "...\"", int_range),
         Stage::positions},

        // Inputs that look odd and must work.
        {"a title line of three megabytes", {grd(grd_with("unit square", three_mb))}, "", Stage::complete},
        {"byte-order marks and CR LF line ends in all three files",
         {in("\xEF\xBB\xBF" + crlf(base_in)), grd("\xEF\xBB\xBF" + crlf(square_mesh)),
          tdb("\xEF\xBB\xBF" + crlf(base_tdb))},
         "",
         Stage::complete},
        {"a node count of 2147483647 is not used", {tdb(tdb_with("\n4\n", "\n2147483647\n"))}, "", Stage::complete},
        {"twelve constituents", {tdb(twelve_tdb)}, "", Stage::complete, {}, {}, twelve_results},

        // Meshes that read but cannot serve.
        {"an element naming a node twice",
         {grd(grd_with("2 3 1 3 4\n", "2 3 1 3 3\n"))},
         "coastdata.grd:8: element 2 names node 3 twice; its three node numbers must be distinct\n",
         Stage::element_table},
        // A table read line by line after its whole reading gave up (a comma) names the same lines.
        {"an element naming a node twice in a table with a comma",
         {grd(grd_with("1 3 1 2 3\n2 3 1 3 4\n", "1,3,1,2,3\n2 3 1 3 3\n"))},
         "coastdata.grd:8: element 2 names node 3 twice; its three node numbers must be distinct\n",
         Stage::element_table},
        {"an element naming a node that no line defines",
         {grd(grd_with("2 3 1 3 4\n", "2 3 1 3 9\n"))},
         "coastdata.grd:8: element 2 names node 9, which no node line defines\n",
         Stage::element_table},
        {"an element number the counts call for and no line defines",
         {grd(grd_with("2 3 1 3 4\n", "3 3 1 3 4\n"))},
         "coastdata.grd: element 2 is not defined by any element line (the counts line gives 2 elements)\n",
         Stage::element_table},
        {"element number 0",
         {grd(grd_with("1 3 1 2 3\n", "0 3 1 2 3\n"))},
         "coastdata.grd:7: element number 0 is below 1\n",
         Stage::element_table},
        {"an element naming node 0",
         {grd(grd_with("2 3 1 3 4\n", "2 3 1 0 4\n"))},
         "coastdata.grd:8: element 2 names node 0, which no node line defines\n",
         Stage::element_table},
        {"a negative node number",
         {grd("mesh\n0 2\n1 0 0\n-4 1 0\n")},
         "coastdata.grd:4: node number -4 is below 1\n",
         Stage::node_table},
        // Numbers claim no table of their size: an element numbered above the count leaves one of
        // 1 .. ne undefined.
        {"element number 2147483647",
         {grd("mesh\n1 3\n1 0 0\n2 1 0\n3 0 1\n2147483647 3 1 2 3\n")},
         "coastdata.grd: element 1 is not defined by any element line (the counts line gives 1 elements)\n",
         Stage::element_table},
        // Node numbers far sparser than their lines claim memory by the lines read.
        {"one node numbered 1000000000", {grd(sparse_mesh)}, "", Stage::complete},
        {"a position needing node 1000000000 of a short database",
         {in("1\n0.25 0.75\n"), grd(sparse_mesh)},
         "coastdata.tdb:16: expected the block of node 5, found the end of the file\n",
         Stage::database,
         position_block("   0.250000", "   0.750000") + element_report("       2", "       1       3********"),
         mesh_progress + element_report("       2", "       1       3********")},
        // A header's count claims nothing before blocks are read (under the cap of 1 GiB).
        {"140000 constituents and no block, 301 nodes needed",
         {in(strip_in), grd(strip_grd), tdb(many_constituents_tdb)},
         "coastdata.tdb:140003: expected the block of node 1, found the end of the file\n",
         Stage::database,
         strip_blocks + strip_report,
         mesh_progress + strip_report},
        // A loaded block may run over more lines; passing over one leaves the pass a line behind.
        {"the last block loaded runs over four lines", {tdb(block_3_over_four)}, "", Stage::complete},
        {"the first block loaded runs over four lines, then a block is passed over",
         {in(in_element_2), tdb(block_1_over_four)},
         "",
         Stage::complete,
         block_in_2 + report_in_2,
         mesh_progress + report_in_2 + closing_lines,
         results_header + constituent_heading("M2") +
             "    0.250000     0.750000   0.50000E+00    10.000    0.10000E+00    20.000    0.20000E+00    30.000\n"},
        {"a block of four lines passed over",
         {in(in_element_2), tdb(block_2_over_four)},
         bad_value("coastdata.tdb:10", an_integer, "node number of the block of node 3", "\"0.2\""),
         Stage::database,
         block_in_2 + report_in_2,
         mesh_progress + report_in_2},
        // Large elements over small ones keep the index small (under the cap of 1 GiB): one
        // position off them, one in the centre square under all of them.
        {"8000 triangles each covering a grid of 80000 elements",
         {in(under_in), grd(grid_under(Large::covering)), tdb(under_tdb)},
         "",
         Stage::complete,
         under_blocks + under_reports,
         mesh_progress + under_reports + closing_lines,
         under_results},
        {"12000 long thin diagonals across a grid of 80000 elements",
         {in(under_in), grd(grid_under(Large::diagonals)), tdb(under_tdb)},
         "",
         Stage::complete,
         under_blocks + under_reports,
         mesh_progress + under_reports + closing_lines,
         under_results},
        {"positions 1e3 to 1e30 from a grid of 3200 elements",
         {in(far_in), grd(grid_under(Large::none, 40)), tdb(far_tdb)},
         "tides.in:44: position 43 (longitude 1e+30, latitude 3020) lies so far from the mesh that no element's "
         "proximity index can be computed for it\n",
         Stage::database,
         {},
         {},
         {},
         false,
         true},
        // However many digits: 0.25 written as 25, ten million zeros and e-10000002.
        // A link whose target does not exist yet is no alias: the output is created through it.
        {"tides.out a link to a file not yet there",
         {made("tides.out", Make::symlink, "earlier.out")},
         "",
         Stage::complete},
        {"0.25 written with ten million zeros",
         {in("1\n0.75 25" + std::string(10000000, '0') + "e-10000002\n")},
         "",
         Stage::complete},
    };
}

TEST(BadInput, EveryRowFailsCleanlyAndBothDesignsAgree) {
    for (const Row& row : rows()) check_row(row);
}

// Outputs that are the same file as an input or as another output, by a symbolic or a hard link:
// refused before any file is opened, so every name holds afterwards what it held before.
struct AliasRow {
    std::string name;
    std::vector<Entry> changes;
    std::string err;
    std::string stdout_to = "";   // a file of the directory standard output goes to
    bool stdout_emptied = false;  // opened with truncation (`>`), not appended to (`>>`)
};

// What each of the six names holds when nothing was touched: its own content, or that of the
// entry it links to (links here lead to entries of the same directory).
std::map<std::string, std::optional<std::string>> untouched(const std::vector<Entry>& entries) {
    std::map<std::string, std::optional<std::string>> files;
    for (const char* name : {"tides.in", "coastdata.grd", "coastdata.tdb", "tides.out", "tides.dia", "diag.out"}) {
        files[name] = std::nullopt;
    }
    for (const Entry& entry : entries) {
        if (entry.make == Make::file) files[entry.name] = entry.content;
        if (entry.make == Make::symlink || entry.make == Make::hard_link) files[entry.name] = files.at(entry.content);
    }
    return files;
}

TEST(BadInput, AnOutputThatIsAnInputOrAnotherOutputIsRefusedTouchingNothing) {
    const std::string refused = "; no file was read or written\n";
    const Entry earlier_out{"tides.out", Make::file, "tables of an earlier run\n"};
    const Entry earlier_dia{"tides.dia", Make::file, "log of an earlier run\n"};
    const std::vector<AliasRow> rows = {
        {"tides.out a symbolic link to coastdata.tdb",
         {made("tides.out", Make::symlink, "coastdata.tdb")},
         "tides.out: is the same file as coastdata.tdb" + refused},
        {"tides.dia a hard link to tides.in",
         {made("tides.dia", Make::hard_link, "tides.in")},
         "tides.dia: is the same file as tides.in" + refused},
        {"diag.out a symbolic link to tides.in",
         {made("diag.out", Make::symlink, "tides.in")},
         "diag.out: is the same file as tides.in" + refused},
        {"diag.out a hard link to coastdata.grd",
         {made("diag.out", Make::hard_link, "coastdata.grd")},
         "diag.out: is the same file as coastdata.grd" + refused},
        {"tides.dia a hard link to tides.out",
         {earlier_out, made("tides.dia", Make::hard_link, "tides.out")},
         "tides.dia: is the same file as tides.out" + refused},
        {"diag.out a symbolic link to tides.dia",
         {earlier_dia, made("diag.out", Make::symlink, "tides.dia")},
         "diag.out: is the same file as tides.dia" + refused},
        // A link whose target is not there yet is the file it creates there.
        {"tides.dia a link to tides.out, which is not there yet",
         {made("tides.dia", Make::symlink, "tides.out")},
         "tides.dia: is the same file as tides.out" + refused},
        {"diag.out a link to a link to tides.dia, which is not there yet",
         {made("link.txt", Make::symlink, "tides.dia"), made("diag.out", Make::symlink, "link.txt")},
         "diag.out: is the same file as tides.dia" + refused},
        // The first pair found is named: an output against the inputs before the other outputs.
        {"tides.dia a link to tides.out, which is a link to tides.in",
         {made("tides.out", Make::symlink, "tides.in"), made("tides.dia", Make::symlink, "tides.out")},
         "tides.out: is the same file as tides.in" + refused},
        // Standard output onto a file of the run: `>> tides.in`, `>> tides.dia`, `> tides.out`.
        {"standard output appended to tides.in",
         {},
         "standard output: is the same file as tides.in" + refused,
         "tides.in"},
        {"standard output appended to tides.dia",
         {earlier_dia},
         "tides.dia: is the same file as standard output" + refused,
         "tides.dia"},
        {"standard output onto tides.out",
         {earlier_out},
         "tides.out: is the same file as standard output" + refused,
         "tides.out",
         true},
        {"standard output appended to a link to coastdata.grd",
         {made("console.txt", Make::symlink, "coastdata.grd")},
         "standard output: is the same file as coastdata.grd" + refused,
         "console.txt"},
    };
    for (const AliasRow& row : rows) {
        SCOPED_TRACE(row.name);
        CaseSetup setup;
        setup.entries = with_changes(base_case, row.changes);
        setup.read_inputs = true;
        auto expected = untouched(setup.entries);
        if (!row.stdout_to.empty()) {
            setup.stdout_mode = StdoutMode::to_path;
            setup.stdout_path = row.stdout_to;
            setup.stdout_append = !row.stdout_emptied;
            if (row.stdout_emptied) expected[row.stdout_to] = "";
        }
        for (const std::string& binary : tool_binaries) {
            SCOPED_TRACE(binary);
            const CaseOutcome run = run_case(binary, setup);
            ASSERT_FALSE(run.timed_out);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, row.err);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.tides_out, expected.at("tides.out"));
            EXPECT_EQ(run.tides_dia, expected.at("tides.dia"));
            EXPECT_EQ(run.diag_out, expected.at("diag.out"));
            for (const char* input : {"tides.in", "coastdata.grd", "coastdata.tdb"}) {
                EXPECT_EQ(run.inputs.at(input), expected.at(input)) << input;
            }
        }
    }
}

}  // namespace
}  // namespace tides_test
