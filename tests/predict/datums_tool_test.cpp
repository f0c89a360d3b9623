// tides_datums end to end, after tides_coastdata in the same directory, and the datums as
// tides_predict uses them: the refusals of bad input and of outputs that cannot be written, a
// killed run, the same bytes on one core and on all, predictions above a chart datum against
// the datums, and the yearly node factors against the service's published series.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "predict/constituents.h"
#include "predict/degree.h"
#include "predict/utc_time.h"
#include "station_data.h"
#include "tidy/netcdf_file.h"
#include "tool_run.h"

namespace {

using namespace tides_test;
namespace fs = std::filesystem;

const std::string coastdata = "'" TIDES_BINARY "'";
const std::string predict = "'" PREDICT_BINARY "'";
const std::string datums = "'" DATUMS_BINARY "'";

double speed_of(const std::string& name) {
    return tides::predict::speed_radians_per_second(*tides::predict::find_constituent(name)) / tides::predict::degree *
           3600.0;
}

// A mixed tide at every node of the unit square, `positions` positions inside it, run through
// tides_coastdata.
fs::path mixed_case(const std::string& name, int positions = 1) {
    const fs::path dir = scratch_dir(name);
    write_uniform_case(dir, {{"M2", speed_of("M2"), 1.0, 30.0},
                             {"S2", speed_of("S2"), 0.3, 60.0},
                             {"K1", speed_of("K1"), 0.4, 200.0},
                             {"O1", speed_of("O1"), 0.25, 190.0}});
    std::string in = std::to_string(positions) + "\n";
    for (int i = 0; i < positions; ++i) in += "0.25 " + std::to_string(0.1 + 0.0001 * i) + "\n";
    write_file(dir / "tides.in", in);
    EXPECT_EQ(run_in(dir, coastdata).status, 0);
    return dir;
}

fs::path example_case(const std::string& name) {
    const fs::path dir = scratch_dir(name);
    for (const char* file : {"tides.in", "coastdata.grd", "coastdata.tdb"})
        fs::copy_file(fs::path(TIDES_SOURCE_DIR) / "examples" / file, dir / file);
    EXPECT_EQ(run_in(dir, coastdata).status, 0);
    return dir;
}

struct RefusalCase {
    const char* what;
    const char* args;  // after the tool; a shell line
    const char* edit;  // shell line run in the case before, may be empty
    int status;
    const char* message;  // expected within standard error
};

// Every refusal is one line (or the usage for status 2), and no datums.csv is left; an earlier
// datums.csv stays as it was when the refusal comes before any output is touched.
TEST(DatumsTool, RefusalsLeaveNoTable) {
    const RefusalCase cases[] = {
        {"no tides.out", "", "rm tides.out", 1,
         "tides.out: cannot be opened for reading: No such file or directory (run tides_coastdata"},
        {"no tides.dia", "", "rm tides.dia", 1, "tides.dia: cannot be opened for reading"},
        {"bad number in tides.out", "", "sed -i '$s/.$/x/' tides.out", 1,
         "expected a number in columns 92-99 (north phase of position 1)"},
        {"unknown name", "", "sed -i 's/  S2 /  X9 /' coastdata.tdb && sed -i 's/^ S2  / X9  /' tides.out", 1,
         "coastdata.tdb:3: constituent \"X9\" is not in the prediction table (--skip-unknown leaves it out)"},
        {"reversed epoch", " --epoch 2001-1983", "", 1, "--epoch: 2001-1983 ends before it starts"},
        {"epoch not whole years", " --epoch 2001-06", "", 1,
         "--epoch: expected whole calendar years FIRST-LAST such as 1983-2001"},
        {"epoch of dates", " --epoch 2001-01-01", "", 1, "--epoch: expected whole calendar years"},
        {"epoch far off", " --epoch 1066-1070", "", 1, "--epoch: years from 1800 to 2200 are taken"},
        {"bad list", " --positions 1,x", "", 1, "--positions: expected numbers from 1 and ranges"},
        {"no such position", " --positions 1-3", "", 1, "--positions: position 2 is not in tides.out, which has 1"},
        {"bad convention", " --nodal monthly", "", 2,
         "tides_datums: --nodal: expected instant or yearly, found \"monthly\"\n\nUsage: tides_datums"},
        {"unknown option", " --colour", "", 2, "tides_datums: unknown argument --colour\n\nUsage: tides_datums"},
        {"bad distance", " --max-distance -1", "", 2,
         "--max-distance: expected a distance in km, 0 or more, or inf, found \"-1\""},
        {"bad position", " --at 0.25", "", 1,
         "--at: expected a longitude and a latitude in degrees such as -69.72,41.84, found \"0.25\""},
        {"both kinds of positions", " --at 0.25,0.25 --at-file p.txt", "", 2,
         "give either --at or --at-file, not both"},
        {"positions of tides.out with --at", " --at 0.25,0.25 --positions 1", "", 2,
         "--positions chooses positions of tides.out"},
        {"bad position file", " --at-file p.txt", "printf '0.25 0.25\\n0.5 x\\n' >p.txt", 1, "p.txt:2:"},
        {"output onto the position file", " --at-file p.txt --output p.txt", "printf '0.25 0.25\\n' >p.txt", 1,
         "p.txt (--output): is the same file as p.txt (--at-file)"},
        {"output onto the mesh", " --output coastdata.grd", "", 1,
         "coastdata.grd (--output): is the same file as coastdata.grd"},
        {"missing value", " --epoch", "", 2, "option --epoch needs a value"},
        {"output onto an input", " --output tides.out", "", 1,
         "tides.out (--output): is the same file as tides.out; no file was read or written"},
        {"output linked to the database", " --output db.csv", "ln -s coastdata.tdb db.csv", 1,
         "db.csv (--output): is the same file as coastdata.tdb"},
        {"netcdf onto the table", " --output d.csv --netcdf ./d.csv", "", 1,
         "./d.csv (--netcdf): is the same file as d.csv (--output)"},
        {"standard output onto the table", " > datums.csv", "", 1, "datums.csv: is the same file as standard output"},
        {"standard output onto an input", " --output d.csv >> tides.dia", "", 1,
         "standard output: is the same file as tides.dia"},
        {"missing folder", " --output nowhere/d.csv", "", 1, "nowhere/d.csv"},
        {"full disk", " --output /dev/full", "", 1, "/dev/full: cannot be written: No space left on device"},
        {"netcdf in a missing folder", " --netcdf nowhere/d.nc", "", 1,
         "nowhere/d.nc: cannot be opened for writing: No such file or directory"},
        {"netcdf onto a device", " --netcdf /dev/full", "", 1,
         "/dev/full: cannot be written as NetCDF: it is no regular file"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.args).find("--netcdf") != std::string::npos && !tides::netcdf_available()) continue;
        const fs::path dir = mixed_case("datums_refusal");
        if (*c.edit) {
            ASSERT_EQ(run_in(dir, c.edit).status, 0);
        }
        const bool epoch = std::string(c.args).find("--epoch") != std::string::npos;
        const RunResult r = run_in(dir, datums + (epoch ? "" : " --epoch 2020") + c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        if (c.status == 1) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name.find("incomplete") == std::string::npos) << name;
            if (std::string(c.what) != "standard output onto the table") {
                EXPECT_NE(name, "datums.csv");
            }
        }
    }
}

// Killed at once (SIGKILL) or stopped (SIGTERM) in the middle of a long epoch: no datums.csv
// passes for complete, and the earlier one is gone; a stopped run says why, with 128 + 15, and
// leaves no temporary.
TEST(DatumsTool, AStoppedRunLeavesNoTable) {
    const fs::path dir = mixed_case("datums_killed", 400);
    write_file(dir / "datums.csv", "an earlier table\n");
    for (const char* signal : {"TERM", "KILL"}) {
        SCOPED_TRACE(signal);
        const RunResult r = run_in(dir, datums + " --epoch 1800-2200 & sleep 0.5; kill -" + std::string(signal) +
                                            " $!; wait $!; echo $? >status");
        EXPECT_FALSE(fs::exists(dir / "datums.csv"));
        if (std::string(signal) == "TERM") {
            EXPECT_EQ(read_file(dir / "status"), "143\n");
            EXPECT_EQ(r.err, "tides_datums: interrupted by signal SIGTERM\n");
            for (const auto& entry : fs::directory_iterator(dir))
                EXPECT_EQ(entry.path().filename().string().find("incomplete"), std::string::npos);
        }
    }
}

// On a terminal (a pseudo-terminal of script(1)) standard error shows the progress, rewritten
// in place and erased at the end; elsewhere nothing, and the table is the same.
TEST(DatumsTool, ProgressOnATerminalOnly) {
    const fs::path dir = mixed_case("datums_progress", 400);
    if (run_in(dir, "command -v script && command -v taskset").status != 0) GTEST_SKIP() << "no script(1) or taskset";
    const RunResult tty = run_in(dir, "script -qfec \"taskset -c 0 " + datums + " --output tty.csv\" /dev/null");
    ASSERT_EQ(tty.status, 0) << tty.err;
    EXPECT_EQ(tty.out.rfind("\rtides_datums: 0% of 400 positions\x1b[K", 0), 0u) << tty.out;
    EXPECT_EQ(tty.out.substr(tty.out.size() - 4), "\r\x1b[K") << tty.out;
    const RunResult plain = run_in(dir, datums);
    ASSERT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(read_file(dir / "tty.csv"), read_file(dir / "datums.csv"));
}

// The bundled example (17 positions, 4 outside the mesh): the same bytes on one core as on all,
// for the table and for its NetCDF copy's levels; --positions gives the rows chosen.
TEST(DatumsTool, SameBytesOnOneCoreAndOnAll) {
    const fs::path dir = example_case("datums_cores");
    const std::string args = " --epoch 2019-2020 --nodal yearly";
    const auto netcdf = [](const char* name) {
        return tides::netcdf_available() ? std::string(" --netcdf ") + name : "";
    };
    const RunResult all = run_in(dir, datums + args + netcdf("all.nc"));
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.err,
              "tides_datums: 4 of 17 positions lie outside the mesh, up to 19.9 km from it; 1 of them, farther "
              "than 10 km (--max-distance), is left blank\n");
    const auto rows = csv_rows(dir / "datums.csv");
    ASSERT_EQ(rows.size(), 17u);
    for (const auto& row : rows) {
        const int n = std::stoi(row[0]);
        EXPECT_EQ(row[3], n == 3 || n == 10 || n == 13 || n == 17 ? "1" : "0") << n;
        EXPECT_EQ(row[4] == "0.000", row[3] == "0") << n;
        if (n == 10) {  // 19.9 km out: blank
            EXPECT_TRUE(row.size() < 6 || row[5].empty()) << n;
            EXPECT_EQ(row[4], "19.852");
            continue;
        }
        ASSERT_EQ(row.size(), 19u);
        // HAT > MHHW >= MHW > MLW >= MLLW > LAT, and the derived levels from them.
        std::vector<double> v;
        for (std::size_t f = 5; f < 19; ++f) v.push_back(std::stod(row[f]));
        EXPECT_GT(v[0], v[1]);
        EXPECT_GE(v[1], v[2]);
        EXPECT_GT(v[2], v[5]);
        EXPECT_GE(v[5], v[6]);
        EXPECT_GT(v[6], v[7]);
        EXPECT_NEAR(v[8], v[1] - v[6], 1.5e-4);  // GT
        EXPECT_NEAR(v[9], v[2] - v[5], 1.5e-4);  // MN
    }
    EXPECT_EQ(read_file(dir / "datums.csv").substr(0, 19), "position,longitude,");
    if (run_in(dir, "command -v taskset").status == 0) {
        ASSERT_EQ(run_in(dir, "taskset -c 0 " + datums + args + netcdf("one.nc") + " --output one.csv").status, 0);
        EXPECT_EQ(read_file(dir / "datums.csv"), read_file(dir / "one.csv"));
        if (tides::netcdf_available() && run_in(dir, "command -v ncdump").status == 0) {
            const RunResult a = run_in(dir, "ncdump -v HAT,MLLW,LAT all.nc | sed -n '/^data:/,$p'");
            const RunResult b = run_in(dir, "ncdump -v HAT,MLLW,LAT one.nc | sed -n '/^data:/,$p'");
            EXPECT_EQ(a.out, b.out);
            EXPECT_NE(a.out.find("HAT ="), std::string::npos) << a.out;
            const RunResult header = run_in(dir, "ncdump -h all.nc");
            for (const char* attribute :
                 {":Conventions = \"CF-1.8\"", ":epoch_first_year = 2019", ":epoch_last_year = 2020",
                  ":nodal_convention = \"yearly\"", "MLLW:units = \"m\"", "HAT:_FillValue"})
                EXPECT_NE(header.out.find(attribute), std::string::npos) << attribute << "\n" << header.out;
        }
    }
    const RunResult chosen = run_in(dir, datums + args + " --positions 17,2-3 --output -");
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    std::string expected =
        "position,longitude,latitude,outside,distance_km,HAT_m,MHHW_m,MHW_m,MTL_m,DTL_m,MLW_m,"
        "MLLW_m,LAT_m,GT_m,MN_m,DHQ_m,DLQ_m,MHWS_m,MLWS_m\n";
    for (const auto& row : rows) {
        const int n = std::stoi(row[0]);
        if (n == 2 || n == 3 || n == 17) {
            for (std::size_t f = 0; f < row.size(); ++f) expected += row[f] + (f + 1 < row.size() ? "," : "\n");
        }
    }
    EXPECT_EQ(chosen.out, expected);
}

// An elevation constant tides.out does not show as a number leaves that position's levels
// blank, with tides_predict's warning; every other row is as before.
TEST(DatumsTool, UnshownConstantLeavesTheLevelsBlank) {
    const fs::path dir = example_case("datums_unshown");
    ASSERT_EQ(run_in(dir, datums + " --epoch 2020 --output plain.csv").status, 0);
    ASSERT_EQ(run_in(dir, "sed -i '11s/^\\(.\\{27\\}\\).\\{12\\}/\\1         NaN/' tides.out").status, 0);
    const RunResult r = run_in(dir, datums + " --epoch 2020");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "tides.out:11: warning: the elevation amplitude of M2 of position 1 is not finite (\"NaN\"): its "
              "elevation is left blank\n"
              "tides_datums: warning: 1 position of tides.out with a value not shown as a number (not finite, or too "
              "wide for its columns), on 1 line; those values are left blank\n"
              "tides_datums: 4 of 17 positions lie outside the mesh, up to 19.9 km from it; 1 of them, farther than 10 "
              "km (--max-distance), is left blank\n");
    const auto plain = csv_rows(dir / "plain.csv");
    const auto got = csv_rows(dir / "datums.csv");
    ASSERT_EQ(got.size(), plain.size());
    const std::string text = read_file(dir / "datums.csv");
    const std::size_t first = text.find('\n') + 1;
    EXPECT_EQ(text.substr(first, text.find('\n', first) + 1 - first), "1,-69.724129,41.838631,0,0.000,,,,,,,,,,,,,,\n");
    for (std::size_t j = 1; j < got.size(); ++j) EXPECT_EQ(got[j], plain[j]);
}

// The positions of tides.in given with --at-file, straight from the mesh and the database: the
// same outside flags and distances, and the levels within the rounding of tides.out and of the
// table; --max-distance inf fills the position beyond 10 km, 0 blanks every one outside.
TEST(DatumsTool, PositionsGivenAgreeWithTheRun) {
    const fs::path dir = example_case("datums_at");
    ASSERT_EQ(run_in(dir, "tail -n +2 tides.in >positions.txt").status, 0);
    for (const char* limit : {"10", "inf", "0"}) {
        SCOPED_TRACE(limit);
        const std::string args = std::string(" --epoch 2020 --max-distance ") + limit;
        ASSERT_EQ(run_in(dir, datums + args + " --output run.csv").status, 0);
        const RunResult given = run_in(dir, datums + args + " --at-file positions.txt --output given.csv");
        ASSERT_EQ(given.status, 0) << given.err;
        const auto run = csv_rows(dir / "run.csv"), at = csv_rows(dir / "given.csv");
        ASSERT_EQ(at.size(), run.size());
        std::size_t blank = 0;
        for (std::size_t j = 0; j < run.size(); ++j) {
            EXPECT_EQ(at[j][0], run[j][0]);
            EXPECT_EQ(at[j][3], run[j][3]);
            EXPECT_NEAR(std::stod(at[j][4]), std::stod(run[j][4]), 0.002) << j;
            const bool blank_row = run[j].size() < 6 || run[j][5].empty();
            EXPECT_EQ(at[j].size() < 6 || at[j][5].empty(), blank_row) << j;
            if (blank_row) {
                ++blank;
                continue;
            }
            for (std::size_t f = 5; f < 19; ++f)
                EXPECT_NEAR(std::stod(at[j][f]), std::stod(run[j][f]), 2e-4) << j << " " << f;
        }
        EXPECT_EQ(blank, std::string(limit) == "10" ? 1u : std::string(limit) == "inf" ? 0u : 4u);
    }
    const RunResult one = run_in(dir, datums + " --epoch 2020 --at -69.724129,41.838631 --output -");
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out.substr(one.out.find('\n') + 1, 30), "1,-69.72413,41.83863,0,0.000,1");  // shortest floats
}

// elevation_above_X = elevation - X at every row of the series and of the extremes, with X
// computed over the default epoch or read back from datums.csv (the same bytes); MSL renames
// the column only.
TEST(DatumsTool, PredictionsAboveAChartDatum) {
    const fs::path dir = example_case("datums_shift");
    ASSERT_EQ(run_in(dir, datums + " --output levels.csv").status, 0);
    std::map<std::string, std::map<std::string, double>> level;  // position -> datum -> level
    for (const auto& row : csv_rows(dir / "levels.csv")) {
        if (row.size() < 6 || row[5].empty()) continue;  // a position left blank: blank in the predictions too
        level[row[0]]["LAT"] = std::stod(row[12]);
        level[row[0]]["MLLW"] = std::stod(row[11]);
        level[row[0]]["MSL"] = 0.0;
    }
    const std::string range = " --start 2026-01-01 --end 2026-01-03 --step 1h";
    ASSERT_EQ(run_in(dir, predict + range + " --output plain.csv --extremes plain_ex.csv").status, 0);
    const auto plain = csv_rows(dir / "plain.csv");
    const auto plain_ex = csv_rows(dir / "plain_ex.csv");
    for (const std::string d : {"LAT", "MLLW", "MSL"}) {
        SCOPED_TRACE(d);
        const RunResult computed =
            run_in(dir, predict + range + " --datum " + d + " --output c.csv --extremes c_ex.csv");
        ASSERT_EQ(computed.status, 0) << computed.err;
        const RunResult read =
            run_in(dir, predict + range + " --datum " + d + " --datums levels.csv --output r.csv --extremes r_ex.csv");
        ASSERT_EQ(read.status, 0) << read.err;
        EXPECT_EQ(read_file(dir / "c.csv"), read_file(dir / "r.csv"));
        EXPECT_EQ(read_file(dir / "c_ex.csv"), read_file(dir / "r_ex.csv"));
        const auto first_line = [](const std::string& text) { return text.substr(0, text.find('\n')); };
        EXPECT_EQ(
            first_line(read_file(dir / "c.csv")),
            "position,longitude,latitude,outside,distance_km,time,elevation_above_" + d + "_m,east_m_s,north_m_s");
        EXPECT_EQ(first_line(read_file(dir / "c_ex.csv")),
                  "position,longitude,latitude,outside,distance_km,time,elevation_above_" + d + "_m,kind");
        const auto shifted = csv_rows(dir / "c.csv");
        ASSERT_EQ(shifted.size(), plain.size());
        std::size_t compared = 0;
        for (std::size_t j = 0; j < plain.size(); ++j) {
            if (plain[j].size() < 7 || plain[j][6].empty()) {  // blank beyond the limit: blank above the datum too
                EXPECT_EQ(shifted[j], plain[j]);
                continue;
            }
            EXPECT_NEAR(std::stod(shifted[j][6]), std::stod(plain[j][6]) - level[plain[j][0]][d], 1.01e-4) << j;
            EXPECT_EQ(shifted[j][7], plain[j][7]);
            ++compared;
        }
        EXPECT_EQ(compared, 16u * 49u);
        const auto shifted_ex = csv_rows(dir / "c_ex.csv");
        ASSERT_EQ(shifted_ex.size(), plain_ex.size());
        for (std::size_t j = 0; j < plain_ex.size(); ++j) {
            EXPECT_EQ(shifted_ex[j][5], plain_ex[j][5]);
            EXPECT_NEAR(std::stod(shifted_ex[j][6]), std::stod(plain_ex[j][6]) - level[plain_ex[j][0]][d], 1.01e-4);
        }
    }
    // A table of other positions, or of positions elsewhere, is refused.
    ASSERT_EQ(run_in(dir, datums + " --epoch 2020 --positions 1-5 --output few.csv").status, 0);
    ASSERT_EQ(run_in(dir, "sed '2s/^1,-69.724129/1,-69.724128/' levels.csv >moved.csv").status, 0);
    const RefusalCase cases[] = {
        {"other positions", " --datum LAT --datums few.csv", "", 1,
         "few.csv: has no row for position 6 (run tides_datums on the same positions)"},
        {"positions elsewhere", " --datum LAT --datums moved.csv", "", 1,
         "moved.csv:2: position 1 is at -69.724128,41.838631, but the prediction has it at -69.724129,41.838631"},
        {"not a datums table", " --datum LAT --datums plain.csv", "", 1,
         "plain.csv:1: expected the header of a datums.csv of tides_datums"},
        {"no datum named", " --datums levels.csv", "", 2, "--datums gives the levels of a --datum: name the datum"},
        {"unknown datum", " --datum MHW", "", 2, "--datum: expected LAT, MLLW or MSL, found \"MHW\""},
        {"computed on the database's frame", " --datum LAT --reference-time 2026-01-01", "", 2,
         "--datum LAT with --reference-time needs its levels from --datums FILE"},
        {"yearly on the database's frame", " --nodal yearly --reference-time 2026-01-01", "", 2,
         "--nodal yearly takes the node factors of each year's middle, --reference-time those of the database"},
        {"bad convention", " --nodal often", "", 2, "--nodal: expected instant or yearly, found \"often\""},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = run_in(dir, predict + range + c.args + " --output refused.csv");
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "refused.csv"));
    }
}

// The service's 6-minute predictions of Mayport (a month of 2019) from its 37 published
// constants, through tides_coastdata and tides_predict: the yearly convention matches them
// better than the one at each instant (the library's figures: 1.3 mm RMS, 2.3 worst yearly;
// 2.1 and 5.3 at each instant; the tool writes 0.1 mm).
TEST(DatumsTool, YearlyNodeFactorsAgainstThePublishedSeries) {
    const fs::path dir = scratch_dir("nodal_published");
    std::vector<CaseConstituent> list;
    for (const auto& k : read_constants(PREDICT_CHECK_DIR "/published/8720218_constants.csv"))
        list.push_back({k.name, speed_of(k.name), k.amplitude, k.phase});
    write_uniform_case(dir, list);
    ASSERT_EQ(run_in(dir, coastdata).status, 0);
    const auto series = read_station_series(PREDICT_CHECK_DIR "/published/series.csv", "8720218");
    std::string times;
    for (const auto& v : series) times += tides::predict::format_utc_time(v.time) + "\n";
    write_file(dir / "times.txt", times);
    for (const char* nodal : {"instant", "yearly"}) {
        SCOPED_TRACE(nodal);
        const RunResult r = run_in(dir, predict + " --times times.txt --nodal " + nodal);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto rows = csv_rows(dir / "predict.csv");
        ASSERT_EQ(rows.size(), series.size());
        double sum2 = 0, worst = 0;
        for (std::size_t j = 0; j < rows.size(); ++j) {
            const double d = std::stod(rows[j][6]) - series[j].value;
            sum2 += d * d;
            worst = std::max(worst, std::abs(d));
        }
        const double rms = std::sqrt(sum2 / static_cast<double>(rows.size()));
        std::printf("Mayport through the tools, %s: rms %.4f m, worst %.4f m\n", nodal, rms, worst);
        if (std::string(nodal) == "yearly") {
            EXPECT_LT(rms, 0.0016);
            EXPECT_LT(worst, 0.0030);
        } else {
            EXPECT_LT(rms, 0.0025);
            EXPECT_LT(worst, 0.0065);
        }
    }
}

}  // namespace
