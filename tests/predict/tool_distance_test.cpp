// tides_predict's distance from the mesh end to end, on the bundled example after
// tides_coastdata: distance_km in the series and the extremes, the 10 km default, other limits
// and inf, the line on standard error, and a list written 360 degrees east of the mesh, whose
// values are all left blank, with the convention line, whether read from tides.out or given
// with --at-file; the distance taken to the element tides.dia names, positions located again
// when the mesh does not fit it, and the mesh's refusals after those of tides.out and tides.dia.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "tool_run.h"

namespace {

using namespace tides_test;
namespace fs = std::filesystem;

const std::string coastdata = "'" TIDES_BINARY "'";
const std::string predict = "'" PREDICT_BINARY "'";
const std::string range = " --start 2026-01-01 --days 2 --step 3h";

// The bundled example with every longitude of tides.in moved east by `shift` degrees, run
// through tides_coastdata (its standard error in `err`); the positions' lines, without the
// count, in `where.txt`.
fs::path example_case(const std::string& name, double shift, std::string* err = nullptr) {
    const fs::path dir = scratch_dir(name);
    const fs::path examples = fs::path(TIDES_SOURCE_DIR) / "examples";
    fs::copy_file(examples / "coastdata.grd", dir / "coastdata.grd");
    fs::copy_file(examples / "coastdata.tdb", dir / "coastdata.tdb");
    std::string lines;
    int count = 0;
    double lon = 0, lat = 0;
    std::istringstream text(read_file(examples / "tides.in"));
    text.ignore(1 << 20, '\n');
    while (text >> lon >> lat) {
        char line[64];
        std::snprintf(line, sizeof line, "%.7f %.7f\n", lon + shift, lat);
        lines += line;
        ++count;
    }
    write_file(dir / "tides.in", std::to_string(count) + "\n" + lines);
    write_file(dir / "where.txt", lines);
    const RunResult run = run_in(dir, coastdata);
    EXPECT_EQ(run.status, 0) << run.err;
    if (err) *err = run.err;
    return dir;
}

// Every row of a series or extremes file: its values are there exactly when its distance is
// within the limit; returns the rows with values.
std::size_t check_blanks(const fs::path& file, double limit, std::size_t values_at) {
    std::size_t kept = 0;
    for (const auto& row : csv_rows(file)) {
        const double distance = std::stod(row.at(4));
        EXPECT_EQ(row.at(3) == "0", distance == 0.0) << file << " position " << row[0];
        const bool blank = row.at(values_at).empty();
        EXPECT_EQ(blank, distance > limit) << file << " position " << row[0] << " at " << distance << " km";
        for (std::size_t f = values_at; f < row.size(); ++f) EXPECT_EQ(row[f].empty(), blank) << file << " " << row[0];
        kept += !blank;
    }
    return kept;
}

// position -> its distance, from a series.
std::map<int, double> distances(const fs::path& file) {
    std::map<int, double> out;
    for (const auto& row : csv_rows(file)) out[std::stoi(row[0])] = std::stod(row[4]);
    return out;
}

TEST(Distance, TheDefaultLeavesBlankOnlyWhatLiesFartherThan10Km) {
    const fs::path dir = example_case("distance_default", 0.0);
    const RunResult run = run_in(dir, predict + range + " --output series.csv --extremes extremes.csv");
    ASSERT_EQ(run.status, 0) << run.err;
    // Positions 3, 10, 13 and 17 lie outside: 10 about 20 km away, the others within 6 km.
    const auto d = distances(dir / "series.csv");
    ASSERT_EQ(d.size(), 17u);
    EXPECT_NEAR(d.at(10), 19.85, 0.05);
    EXPECT_GT(d.at(3), 2.0);
    EXPECT_LT(d.at(17), 6.0);
    EXPECT_LT(d.at(13), 0.01);
    EXPECT_EQ(check_blanks(dir / "series.csv", 10.0, 6), 16u * 17u);
    EXPECT_GT(check_blanks(dir / "extremes.csv", 10.0, 5), 16u * 6u);
    for (const auto& row : csv_rows(dir / "extremes.csv")) EXPECT_NE(row[0], "10");
    EXPECT_EQ(run.err,
              "tides_predict: 4 of 17 positions lie outside the mesh, up to 19.9 km from it; 1 of them, "
              "farther than 10 km (--max-distance), is left blank\n");

    const RunResult two =
        run_in(dir, predict + range + " --output two.csv --extremes two_extremes.csv --max-distance 2.5");
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(check_blanks(dir / "two.csv", 2.5, 6), 14u * 17u);
    check_blanks(dir / "two_extremes.csv", 2.5, 5);
    EXPECT_NE(two.err.find("; 3 of them, farther than 2.5 km (--max-distance), are left blank\n"), std::string::npos)
        << two.err;

    const RunResult all = run_in(dir, predict + range + " --output all.csv --max-distance inf");
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(check_blanks(dir / "all.csv", INFINITY, 6), 17u * 17u);
    EXPECT_NE(all.err.find("from it; --max-distance inf leaves every value\n"), std::string::npos) << all.err;
    // A limit changes only which rows are blank: the others keep their bytes.
    const auto kept = csv_rows(dir / "series.csv"), every = csv_rows(dir / "all.csv");
    for (std::size_t j = 0; j < kept.size(); ++j)
        if (!kept[j][6].empty()) {
            EXPECT_EQ(kept[j], every[j]);
        }

    // Every position inside: standard error stays empty.
    const RunResult inside = run_in(dir, predict + range + " --positions 1-2,4-9 --output inside.csv");
    ASSERT_EQ(inside.status, 0);
    EXPECT_EQ(inside.err, "");
}

// The mesh is read for the positions outside: without it they are refused, while positions all
// inside need none.
TEST(Distance, TheMeshIsNeededForThePositionsOutside) {
    const fs::path dir = example_case("distance_no_mesh", 0.0);
    fs::remove(dir / "coastdata.grd");
    const RunResult refused = run_in(dir, predict + range + " --positions 1-3");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "coastdata.grd: cannot be opened for reading: No such file or directory (tides_predict "
              "locates the positions on the mesh of the run, for their distance from it)\n");
    EXPECT_FALSE(fs::exists(dir / "predict.csv"));
    const RunResult inside = run_in(dir, predict + range + " --positions 1-2");
    EXPECT_EQ(inside.status, 0) << inside.err;
    EXPECT_EQ(inside.err, "");
    EXPECT_EQ(check_blanks(dir / "predict.csv", 10.0, 6), 2u * 17u);
}

// Position 10's report in the example's tides.dia (element 682, nodes 364 395 396) replaced by
// `element` and `nodes`, fields of eight as the run writes them.
std::string with_report_of_position_10(std::string dia, const std::string& element, const std::string& nodes) {
    const std::string mark = " SPECIFIED LOCATION WAS FOUND IN ELEMENT      682\n      WHICH IS MADE UP OF NODES ";
    const std::size_t at = dia.find(mark);
    EXPECT_NE(at, std::string::npos);
    dia.replace(at, mark.size() + 24,
                " SPECIFIED LOCATION WAS FOUND IN ELEMENT " + element + "\n      WHICH IS MADE UP OF NODES " + nodes);
    return dia;
}

// The distance of a position outside is to the element tides.dia names. A report that does not
// fit the mesh (no such element, other nodes, a field that is no number, another mesh than the
// run's) has the positions located again on the mesh, which finds the element the run chose:
// the same bytes as the untouched run.
TEST(Distance, IsToTheElementTidesDiaNamesOrLocatedAgainWhenTheMeshDoesNotFit) {
    const fs::path dir = example_case("distance_reported", 0.0);
    const RunResult base = run_in(dir, predict + range + " --output base.csv");
    ASSERT_EQ(base.status, 0) << base.err;
    const std::string dia = read_file(dir / "tides.dia"), grd = read_file(dir / "coastdata.grd");

    // Element 1, far to the south-west: only position 10's rows change, to a distance farther away.
    write_file(dir / "tides.dia", with_report_of_position_10(dia, "       1", "       1       2      22"));
    const RunResult other = run_in(dir, predict + range + " --output other.csv --max-distance inf");
    ASSERT_EQ(other.status, 0) << other.err;
    const auto base_rows = csv_rows(dir / "base.csv"), other_rows = csv_rows(dir / "other.csv");
    const double before = distances(dir / "base.csv").at(10), after = distances(dir / "other.csv").at(10);
    EXPECT_GT(after, before + 10.0);
    ASSERT_EQ(other_rows.size(), base_rows.size());
    for (std::size_t j = 0; j < base_rows.size(); ++j)
        if (base_rows[j][0] != "10" && !base_rows[j][6].empty()) {
            EXPECT_EQ(other_rows[j], base_rows[j]);
        }

    struct Misfit {
        std::string what, element, nodes;
    };
    const Misfit misfits[] = {
        {"other nodes", "     682", "     364     395     397"},
        {"no such element", "    1502", "     364     395     396"},
        {"no number", "********", "     364     395     396"},
        {"nodes not ascending", "     682", "     395     364     396"},
        {"nodes that are no numbers", "     682", "     364     395     ***"},
    };
    for (const Misfit& m : misfits) {
        write_file(dir / "tides.dia", with_report_of_position_10(dia, m.element, m.nodes));
        fs::remove(dir / "again.csv");
        const RunResult again = run_in(dir, predict + range + " --output again.csv");
        ASSERT_EQ(again.status, 0) << m.what << ": " << again.err;
        EXPECT_EQ(again.err, base.err) << m.what;
        EXPECT_EQ(read_file(dir / "again.csv"), read_file(dir / "base.csv")) << m.what;
    }

    // Elements 681 and 682 numbered the other way round: another mesh than the run's, the same
    // triangles.
    write_file(dir / "tides.dia", dia);
    std::string swapped = grd;
    const std::size_t e681 = swapped.find("\n681 3 364 365 396\n"), e682 = swapped.find("\n682 3 364 396 395\n");
    ASSERT_NE(e681, std::string::npos);
    ASSERT_NE(e682, std::string::npos);
    swapped.replace(e681 + 1, 3, "682");
    swapped.replace(e682 + 1, 3, "681");
    write_file(dir / "coastdata.grd", swapped);
    const RunResult renumbered = run_in(dir, predict + range + " --output renumbered.csv");
    ASSERT_EQ(renumbered.status, 0) << renumbered.err;
    EXPECT_EQ(renumbered.err, base.err);
    EXPECT_EQ(read_file(dir / "renumbered.csv"), read_file(dir / "base.csv"));
}

// Node numbers far sparser than their lines (slots are then their ranks): tides.dia names the
// nodes by their numbers, and the element it names is still the one measured to.
TEST(Distance, TheReportedElementFitsAMeshOfSparseNodeNumbers) {
    const fs::path dir = scratch_dir("distance_sparse");
    std::string tdb = constituent_line(28.9841042 * M_PI / 180.0 / 3600.0, 1.0, 0.0, "M2") + "\n";
    tdb = "1\n" + tdb + "3000\n";
    for (int n = 1; n <= 3000; ++n) tdb += std::to_string(n) + " 1.0 0.0\n 0.1 0.0\n 0.1 90.0\n";
    write_file(dir / "coastdata.tdb", tdb);
    // The unit square, its nodes numbered 3000, 5, 2000 and 7; the second position 1 degree east.
    write_file(dir / "coastdata.grd",
               "sparse square\n2 4\n3000 0 0\n5 1 0\n2000 1 1\n7 0 1\n1 3 3000 5 2000\n2 3 3000 2000 7\n");
    write_file(dir / "tides.in", "2\n0.25 0.25\n2.0 0.5\n");
    const RunResult run = run_in(dir, coastdata);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string dia = read_file(dir / "tides.dia");
    const std::string first =
        " SPECIFIED LOCATION WAS FOUND IN ELEMENT        1\n      WHICH IS MADE UP OF NODES "
        "       5    2000    3000";
    ASSERT_NE(dia.find(first), std::string::npos) << dia;
    const std::string args = range + " --max-distance inf --output ";
    ASSERT_EQ(run_in(dir, predict + args + "first.csv").status, 0);
    // About 111 km to the edge x = 1 of element 1; to element 2, from its corner (1, 1), 124 km.
    EXPECT_NEAR(distances(dir / "first.csv").at(2), 111.2, 0.5);
    std::string other = dia;
    other.replace(other.rfind(first), first.size(),
                  " SPECIFIED LOCATION WAS FOUND IN ELEMENT        2\n      WHICH IS MADE UP OF NODES "
                  "       7    2000    3000");
    write_file(dir / "tides.dia", other);
    const RunResult second = run_in(dir, predict + args + "second.csv");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NEAR(distances(dir / "second.csv").at(2), 124.3, 0.5);
}

// The mesh is read beside tides.out, but a fault of tides.out or tides.dia is the one refused
// when the mesh is broken too; every refusal leaves no file.
TEST(Distance, TheMeshIsRefusedAfterTidesOutAndTidesDia) {
    const std::string bad_mesh = "sed -i '$d' coastdata.grd";
    const std::string bad_out = "sed -i '$s/.$/x/' tides.out";
    const std::string bad_dia = "sed -i '0,/FOUND IN ELEMENT/{/FOUND IN ELEMENT/d}' tides.dia";
    const std::string bad_times = "printf 'noon\\n' >when.txt";
    const std::string mesh_line =
        "coastdata.grd:2326: expected an integer (element number), found the end of the file\n";
    const std::string out_line = "tides.out:111: expected a number in columns 92-99 (north phase of position 17)\n";
    const std::string dia_line =
        "tides.dia: 16 element reports for the 17 positions of tides.out: run tides_coastdata again\n";
    struct Case {
        std::string edit, args, line;
    };
    const Case cases[] = {
        {bad_mesh, range, mesh_line},
        {bad_mesh + " && " + bad_out, range, out_line},
        {bad_mesh + " && " + bad_dia, range, dia_line},
        {bad_mesh + " && " + bad_dia + " && " + bad_out, range, out_line},
        {bad_mesh + " && " + bad_times, " --times when.txt", mesh_line},
        // Positions all inside need no mesh.
        {bad_mesh, range + " --positions 1-2,4-9", ""},
    };
    for (const Case& c : cases) {
        const fs::path dir = example_case("distance_refusals", 0.0);
        ASSERT_EQ(run_in(dir, c.edit).status, 0) << c.edit;
        const RunResult run = run_in(dir, predict + c.args);
        EXPECT_EQ(run.err, c.line) << c.edit;
        EXPECT_EQ(run.status, c.line.empty() ? 0 : 1) << c.edit;
        EXPECT_EQ(fs::exists(dir / "predict.csv"), c.line.empty()) << c.edit;
    }
}

TEST(Distance, AListShiftedBy360IsLeftBlankWithTheConventionLine) {
    std::string run_err;
    const fs::path dir = example_case("distance_shifted", 360.0, &run_err);
    // tides_coastdata's convention line, under the name of tides_predict.
    const std::string convention =
        "tides_predict: 17 of 17 positions lie outside the mesh; shifted by -360 degrees 16 "
        "of them would lie inside: are the longitudes in another convention?\n";
    EXPECT_EQ(run_err.substr(run_err.find('\n') + 1), "tides_coastdata" + convention.substr(13));
    for (const std::string source : {"", " --at-file where.txt"}) {
        SCOPED_TRACE(source);
        fs::remove(dir / "series.csv");
        fs::remove(dir / "extremes.csv");
        const RunResult run = run_in(dir, predict + source + range + " --output series.csv --extremes extremes.csv");
        ASSERT_EQ(run.status, 0) << run.err;
        for (const auto& [n, km] : distances(dir / "series.csv")) EXPECT_GT(km, 25000.0) << n;
        EXPECT_EQ(check_blanks(dir / "series.csv", 10.0, 6), 0u);
        EXPECT_EQ(csv_rows(dir / "extremes.csv").size(), 0u);
        const std::size_t end = run.err.find('\n') + 1;
        const std::string first = run.err.substr(0, end);
        EXPECT_EQ(first.rfind("tides_predict: 17 of 17 positions lie outside the mesh, up to ", 0), 0u) << first;
        EXPECT_NE(first.find(" km from it; 17 of them, farther than 10 km (--max-distance), are left blank\n"),
                  std::string::npos)
            << first;
        EXPECT_EQ(run.err.substr(end), convention);
    }
    // What the limit holds back: extrapolations of tens of metres.
    const RunResult all = run_in(dir, predict + range + " --output all.csv --max-distance inf");
    ASSERT_EQ(all.status, 0) << all.err;
    double largest = 0;
    for (const auto& row : csv_rows(dir / "all.csv")) largest = std::max(largest, std::abs(std::stod(row[6])));
    EXPECT_GT(largest, 10.0);
}

}  // namespace
