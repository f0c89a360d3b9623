// tides_predict in one step, end to end: --at and --at-file against tides_coastdata and
// tides_predict on the same positions (within the rounding of tides.out's constants), the
// positions' numbers and coordinates, nothing written but the outputs asked for, a swapped
// position caught by the convention check; the spellings of times, ends and steps; and
// --extremes alone. The module's side (the same bits as model.predict) is in
// tests/python/test_predict_at.py.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>

#include "predict/utc_time.h"
#include "tool_run.h"

namespace {

using namespace tides_test;
namespace fs = std::filesystem;

const std::string coastdata = "'" TIDES_BINARY "'";
const std::string predict = "'" PREDICT_BINARY "'";

fs::path example_dir(const std::string& name) {
    const fs::path dir = scratch_dir(name);
    for (const char* file : {"tides.in", "coastdata.grd", "coastdata.tdb"})
        fs::copy_file(fs::path(TIDES_SOURCE_DIR) / "examples" / file, dir / file);
    return dir;
}

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

TEST(At, AgreesWithTheTwoStepWayAndWritesNothingElse) {
    const fs::path dir = example_dir("at_two_step");
    // The positions of tides.in, without its count line, in its text.
    std::string text = read_file(dir / "tides.in");
    write_file(dir / "where.txt", "# the example's positions\n" + text.substr(text.find('\n') + 1));
    const std::string range = " --start 2026-01-01T00:00Z --end +3d --step 30min --max-distance inf";
    const auto before = names_in(dir);
    const RunResult at =
        run_in(dir, predict + " --at-file where.txt" + range + " --output at.csv --extremes at_extremes.csv");
    ASSERT_EQ(at.status, 0) << at.err;
    auto expected = before;
    expected.insert({"at.csv", "at_extremes.csv"});
    EXPECT_EQ(names_in(dir), expected);

    ASSERT_EQ(run_in(dir, coastdata).status, 0);
    const RunResult two = run_in(dir, predict + range + " --output two.csv --extremes two_extremes.csv");
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(at.err, two.err);
    const auto a = csv_rows(dir / "at.csv"), b = csv_rows(dir / "two.csv");
    ASSERT_EQ(a.size(), 17u * 145u);
    ASSERT_EQ(b.size(), a.size());
    double worst = 0;
    for (std::size_t j = 0; j < a.size(); ++j) {
        ASSERT_EQ(a[j].size(), 9u);
        EXPECT_EQ(a[j][0], b[j][0]);
        EXPECT_EQ(std::stof(a[j][1]), std::stof(b[j][1]));  // the same float, in six decimals or its shortest
        EXPECT_EQ(std::stof(a[j][2]), std::stof(b[j][2]));
        EXPECT_EQ(a[j][3], b[j][3]);
        EXPECT_NEAR(std::stod(a[j][4]), std::stod(b[j][4]), 0.0015) << a[j][0];
        EXPECT_EQ(a[j][5], b[j][5]);
        for (std::size_t f = 6; f < 9; ++f) worst = std::max(worst, std::abs(std::stod(a[j][f]) - std::stod(b[j][f])));
    }
    EXPECT_LE(worst, 2e-4);
    EXPECT_GT(worst, 0.0);  // tides.out's rounding shows
    // The extremes: the same high and low waters, within seconds and the same 2e-4 m.
    const auto ea = csv_rows(dir / "at_extremes.csv"), eb = csv_rows(dir / "two_extremes.csv");
    ASSERT_EQ(ea.size(), eb.size());
    ASSERT_GT(ea.size(), 17u * 10u);
    for (std::size_t j = 0; j < ea.size(); ++j) {
        EXPECT_EQ(ea[j][0], eb[j][0]);
        EXPECT_EQ(ea[j][7], eb[j][7]);
        EXPECT_LE(std::abs(*tides::predict::parse_utc_time(ea[j][5]) - *tides::predict::parse_utc_time(eb[j][5])), 5.0);
        EXPECT_LE(std::abs(std::stod(ea[j][6]) - std::stod(eb[j][6])), 2e-4);
    }

    // --at in the same order gives the same rows, numbered from 1; the coordinates are the
    // shortest text of the floats read.
    const RunResult given =
        run_in(dir, predict + " --at -69.0033496,41.6108627 --at=-69.72413,41.83863" + range + " --output -");
    ASSERT_EQ(given.status, 0) << given.err;
    std::string want = "position,longitude,latitude,outside,distance_km,time,elevation_m,east_m_s,north_m_s\n";
    for (const auto& row : a) {
        const std::string number = row[0] == "13" ? "1" : row[0] == "1" ? "2" : "";
        if (number.empty()) continue;
        want += number;
        for (std::size_t f = 1; f < row.size(); ++f) want += "," + row[f];
        want += "\n";
    }
    // Position 2 first in the file, position 1 here: the rows of 13 come first.
    std::string sorted = want.substr(0, want.find('\n') + 1);
    for (const char* n : {"1,", "2,"})
        for (std::size_t at = want.find('\n') + 1; at < want.size(); at = want.find('\n', at) + 1)
            if (want.compare(at, 2, n) == 0) sorted += want.substr(at, want.find('\n', at) + 1 - at);
    EXPECT_EQ(given.out, sorted);
    EXPECT_NE(given.out.find("\n1,-69.00335,41.610863,1,"), std::string::npos) << given.out.substr(0, 300);
}

TEST(At, ASwappedPositionIsCaughtByTheConventionCheck) {
    const fs::path dir = example_dir("at_swapped");
    const RunResult r = run_in(dir, predict + " --at 41.83863,-69.72413 --start 2026-01-01 --days 1 --step 1h");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::size_t end = r.err.find('\n') + 1;
    EXPECT_EQ(r.err.rfind("tides_predict: 1 of 1 position lies outside the mesh, up to ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("; 1 of them, farther than 10 km (--max-distance), is left blank\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.substr(end),
              "tides_predict: 1 of 1 positions lie outside the mesh; with longitude and latitude swapped 1 "
              "of them would lie inside: are longitude and latitude in each other's place?\n");
    for (const auto& row : csv_rows(dir / "predict.csv")) EXPECT_EQ(row[6], "");
}

// A position so far that no element's proximity index can be computed is outside, at no
// known distance, and blank whatever the limit; the others are predicted as ever.
TEST(At, APositionNoElementServesIsBlank) {
    const fs::path dir = scratch_dir("at_unserved");
    write_uniform_case(dir, {{"M2", 28.9841042, 1.0, 10.0}});
    const std::string times = " --start 2026-01-01 --end +2h --step 1h --output -";
    const RunResult alone = run_in(dir, predict + " --at 0.25,0.25" + times);
    const RunResult both = run_in(dir, predict + " --at 1e30,1e30 --at 0.25,0.25 --max-distance inf" + times);
    ASSERT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(both.err,
              "tides_predict: 1 of 2 positions lie outside the mesh; 1, at no known distance from it, is left "
              "blank\n");
    std::string want = "position,longitude,latitude,outside,distance_km,time,elevation_m,east_m_s,north_m_s\n";
    for (const char* t : {"00", "01", "02"}) want += std::string("1,1e+30,1e+30,1,,2026-01-01T") + t + ":00:00Z,,,\n";
    for (std::size_t at = alone.out.find('\n') + 1; at < alone.out.size(); at = alone.out.find('\n', at) + 1)
        want += "2" + alone.out.substr(at + 1, alone.out.find('\n', at) + 1 - at - 1);
    EXPECT_EQ(both.out, want);
}

// The instants of a series by their spelling, at the uniform case's position.
struct TimeCase {
    const char* args;
    const char* first;  // empty: "now" or "today", checked apart
    const char* last;
    std::size_t count;
    double step = 0;  // seconds, for now and today
};

TEST(Times, EverySpellingGivesItsInstantsInUtc) {
    const fs::path dir = scratch_dir("times");
    write_uniform_case(dir, {{"M2", 28.9841042, 1.0, 10.0}});
    const TimeCase cases[] = {
        {"--start 2026-01-01 --end 2026-01-02 --step 1h", "2026-01-01T00:00:00Z", "2026-01-02T00:00:00Z", 25},
        {"--start 2026-01-01T07:00+01:00 --end +36h --step 15m", "2026-01-01T06:00:00Z", "2026-01-02T18:00:00Z", 145},
        {"--start 2025-12-31T19:30-0530 --end +90m --step 15min", "2026-01-01T01:00:00Z", "2026-01-01T02:30:00Z", 7},
        {"--start 2026-01-01T06:00:00Z --days 7 --step 1h", "2026-01-01T06:00:00Z", "2026-01-08T06:00:00Z", 169},
        {"--start 2026-01-01 --days 0.5 --step 15min", "2026-01-01T00:00:00Z", "2026-01-01T12:00:00Z", 49},
        {"--start 2026-01-01T00:00Z --end 2026-01-01T00:01:00+00:00 --step 30s", "2026-01-01T00:00:00Z",
         "2026-01-01T00:01:00Z", 3},
        {"--start 2026-03-01 --end +1d --step 1d", "2026-03-01T00:00:00Z", "2026-03-02T00:00:00Z", 2},
        {"--start now --days 1 --step 1h", "", "", 25, 3600},
        {"--start today --end +7d --step 1d", "", "", 8, 86400},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.args);
        const double before =
            std::floor(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
        const RunResult r = run_in(dir, predict + " --at 0.25,0.25 --output - " + c.args);
        const double after =
            std::floor(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> times;
        for (std::size_t at = r.out.find('\n') + 1; at < r.out.size(); at = r.out.find('\n', at) + 1) {
            std::size_t field = at;
            for (int k = 0; k < 5; ++k) field = r.out.find(',', field) + 1;
            times.push_back(r.out.substr(field, 20));
        }
        ASSERT_EQ(times.size(), c.count);
        for (const std::string& t : times) EXPECT_EQ(t.back(), 'Z') << t;
        if (*c.first) {
            EXPECT_EQ(times.front(), c.first);
            EXPECT_EQ(times.back(), c.last);
            continue;
        }
        const double first = *tides::predict::parse_utc_time(times.front());
        if (std::string(c.args).find("today") != std::string::npos) {
            EXPECT_TRUE(first == std::floor(before / 86400) * 86400 || first == std::floor(after / 86400) * 86400)
                << times.front();
            EXPECT_EQ(times.front().substr(10), "T00:00:00Z");
        } else {
            EXPECT_GE(first, before) << times.front();
            EXPECT_LE(first, after) << times.front();
        }
        EXPECT_EQ(*tides::predict::parse_utc_time(times.back()) - first, (c.count - 1) * c.step);
    }
}

TEST(Extremes, AloneTheyAreTheOnlyOutputAndNeedNoStep) {
    const fs::path dir = example_dir("extremes_alone");
    ASSERT_EQ(run_in(dir, coastdata).status, 0);
    fs::remove(dir / "predict.csv");
    const RunResult alone = run_in(dir, predict + " --start 2026-01-01 --days 3 --extremes alone.csv");
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_FALSE(fs::exists(dir / "predict.csv"));
    const RunResult both =
        run_in(dir, predict + " --start 2026-01-01 --days 3 --step 1h --output series.csv --extremes both.csv");
    ASSERT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(read_file(dir / "alone.csv"), read_file(dir / "both.csv"));
    EXPECT_EQ(alone.err, both.err);
    const std::string text = read_file(dir / "alone.csv");
    EXPECT_EQ(text.substr(0, text.find('\n') + 1),
              "position,longitude,latitude,outside,distance_km,time,elevation_m,kind\n");
    // Each row carries the position's coordinates, flag and distance as the series does.
    const auto series = csv_rows(dir / "series.csv");
    for (const auto& row : csv_rows(dir / "alone.csv")) {
        const auto& first = series[(std::stoul(row[0]) - 1) * 73];
        EXPECT_EQ(std::vector<std::string>(row.begin(), row.begin() + 5),
                  std::vector<std::string>(first.begin(), first.begin() + 5));
    }
}

}  // namespace
