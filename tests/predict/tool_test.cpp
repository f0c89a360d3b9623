// tides_predict end to end, after tides_coastdata in the same directory: the station check
// against an independent predictor, the header check on a database made for a known instant,
// the model's own frame, the refusals, and bytes that do not depend on the number of cores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "predict/degree.h"
#include "predict/utc_time.h"
#include "station_data.h"
#include "tool_run.h"

namespace {

using namespace tides_test;
namespace fs = std::filesystem;

const std::string coastdata = "'" TIDES_BINARY "'";
// The single quotes are for the shell, so that a build path with spaces stays one word. Options
// are appended straight after the closing quote, which is why the option strings in the tests
// begin with a space.
const std::string predict = "'" PREDICT_BINARY "'";

// Seconds since 1970-01-01T00:00Z. The optional is dereferenced unchecked, so the text has to be a
// time that parse_utc_time accepts, as the time columns of the tools are expected to be.
double seconds(const std::string& text) { return *tides::predict::parse_utc_time(text); }

// A case of the station's constants (those of `names` when given, else all but M1 and M3),
// run through tides_coastdata.
fs::path station_case(const std::string& name) {
    // `name` names the scratch directory and nothing else; the constituents come from station.csv
    // whatever it is.
    const fs::path dir = scratch_dir(name);
    std::vector<CaseConstituent> list;
    for (const auto& s : read_station(PREDICT_CHECK_DIR "/station.csv"))
        if (s.name != "M1" && s.name != "M3") list.push_back({s.name, s.speed, s.amplitude, s.phase});
    // The list gives no nfact or eqarg, so the header carries the defaults 1 and 0 for every
    // constituent. The prediction that follows therefore cannot get its nodal corrections from
    // this header.
    write_uniform_case(dir, list);
    const RunResult run = run_in(dir, coastdata);
    // EXPECT and not ASSERT: an ASSERT returns without a value, which does not compile in a
    // function that returns a path. The caller gets the directory even after a failed run.
    EXPECT_EQ(run.status, 0) << run.err;
    return dir;
}

TEST(StationCheck, SeriesAndExtremesAgreeWithTheIndependentPredictor) {
    // From the first hour of 1 January to 23:00 on the 31st is 743 steps of an hour. Both ends are
    // included, which makes 744 rows for the single position of the case.
    const fs::path dir = station_case("station");
    const RunResult run = run_in(
        dir,
        predict + " --start 2026-01-01 --end 2026-01-31T23:00Z --step 1h --output predict.csv --extremes extremes.csv");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto expected = read_series(PREDICT_CHECK_DIR "/hourly.csv");
    const auto rows = csv_rows(dir / "predict.csv");
    // Has to stop the test on a mismatch, since the loop below uses one index for both lists.
    ASSERT_EQ(rows.size(), expected.size());
    double sum2 = 0, worst = 0;
    for (std::size_t j = 0; j < rows.size(); ++j) {
        // Each pair must be of the same instant before the heights are compared: a series shifted
        // by one row would otherwise show up merely as a large height error.
        ASSERT_EQ(seconds(rows[j][5]), expected[j].time) << rows[j][5];
        const double d = std::stod(rows[j][6]) - expected[j].value;
        sum2 += d * d;
        worst = std::max(worst, std::abs(d));
    }
    // Two limits in metres. The root mean square of 1.5 cm catches an error spread over the whole
    // month, such as a wrong amplitude, and the 3 cm below catches a single bad hour that the mean
    // would hide.
    EXPECT_LE(std::sqrt(sum2 / rows.size()), 0.015);
    EXPECT_LE(worst, 0.03);

    // Every clearly marked high and low water (0.1 m or more from both neighbours) is found,
    // of the same kind, within 10 minutes and 3 cm.
    const auto marked = read_series(PREDICT_CHECK_DIR "/extremes.csv");
    const auto found = csv_rows(dir / "extremes.csv");
    // Besides asking for a plausible number, this guarantees that `found` is not empty, so that
    // `nearest` below is set before it is dereferenced.
    ASSERT_GT(found.size(), 100u);
    std::size_t checked = 0;
    // The first and last marked extremes are left out because each needs a neighbour on both
    // sides. Writing n + 1 < size() instead of n < size() - 1 keeps an empty list from wrapping
    // the unsigned size.
    for (std::size_t n = 1; n + 1 < marked.size(); ++n) {
        // A weak extreme is passed over: where the curve is nearly flat, a difference of a
        // centimetre between two predictors can move its time by far more than ten minutes or
        // remove it altogether. An extreme of 0.35 m beside one of 0.28 m differs by 0.07 and is
        // skipped.
        if (std::abs(marked[n].value - marked[n - 1].value) < 0.1 ||
            std::abs(marked[n].value - marked[n + 1].value) < 0.1)
            continue;
        ++checked;
        // A plain search for the found extreme closest in time, whatever its kind. The kind is
        // compared afterwards, so a high water found in place of a low one fails instead of being
        // passed over for a later match.
        const std::vector<std::string>* nearest = nullptr;
        for (const auto& f : found)
            if (!nearest ||
                std::abs(seconds(f[5]) - marked[n].time) < std::abs(seconds((*nearest)[5]) - marked[n].time))
                nearest = &f;
        const std::string when = tides::predict::format_utc_time(marked[n].time);
        EXPECT_LE(std::abs(seconds((*nearest)[5]) - marked[n].time), 600.0) << when;
        EXPECT_LE(std::abs(std::stod((*nearest)[6]) - marked[n].value), 0.03) << when;
        EXPECT_EQ((*nearest)[7], marked[n].kind) << when;
    }
    // Without this the test would pass with nothing compared, if the 0.1 m rule above skipped
    // every extreme.
    EXPECT_GT(checked, 100u);
}

// A header made for 2000-01-01T12:00Z (J2000.0) by hand: V from the mean longitudes there
// (T = 0, s = 218.3164477, h = 280.46646), f and u from the international tables' series in
// N = 125.0445479.
std::vector<CaseConstituent> j2000_header() {
    // N is turned into radians at once because it goes into sines and cosines, while s and h stay
    // in degrees because they are added to the argument directly. The coefficients of the u series
    // below are degrees too, so the sums need no further conversion.
    const double rad = tides::predict::degree, N = 125.0445479 * rad, s = 218.3164477, h = 280.46646;
    // With sin N = 0.8187 this is -1.752 degrees. The M2 argument is then 560.933 - 436.633 -
    // 1.752 = 122.548 degrees.
    const double m2_u = -2.14 * std::sin(N);
    const double k1_u = -8.86 * std::sin(N) + 0.68 * std::sin(2 * N) - 0.07 * std::sin(3 * N);
    const double o1_u = 10.80 * std::sin(N) - 1.34 * std::sin(2 * N) + 0.19 * std::sin(3 * N);
    // Brings an angle into 0 to 360. The inner fmod keeps the sign of x, so 360 is added, and the
    // outer fmod takes off the turn this gives to angles that were positive already. O1 shows the
    // need: its sum is about -56.01 degrees, which becomes 303.99.
    const auto turn = [](double x) { return std::fmod(std::fmod(x, 360.0) + 360.0, 360.0); };
    return {
        {"M2", 28.9841042, 1.0, 10.0, 1.0004 - 0.0373 * std::cos(N) + 0.0002 * std::cos(2 * N),
         turn(2 * h - 2 * s + m2_u)},
        {"S2", 30.0, 0.3, 40.0, 1.0, 0.0},
        {"K1", 15.0410686, 0.6, 200.0,
         1.0060 + 0.1150 * std::cos(N) - 0.0088 * std::cos(2 * N) + 0.0006 * std::cos(3 * N), turn(h - 90 + k1_u)},
        {"O1", 13.9430356, 0.4, 180.0,
         1.0089 + 0.1871 * std::cos(N) - 0.0147 * std::cos(2 * N) + 0.0014 * std::cos(3 * N),
         turn(h - 2 * s + 90 + o1_u)},
    };
}

// "largest differences: nodal factor X, argument Y degrees" -> X, Y
std::pair<double, double> largest_differences(const std::string& out) {
    const std::size_t at = out.find("largest differences: nodal factor ");
    EXPECT_NE(at, std::string::npos) << out;
    // 34 is the length of the text searched for, its final space included, so the number starts
    // right there; stod stops at the comma after it. Changing the wording in the tool means
    // changing this count as well.
    const double f = std::stod(out.substr(at + 34));
    // The search starts from `at`, so that the word \"argument\" earlier in the output is not
    // taken for this one. 9 is its length with the space after it.
    const double phase = std::stod(out.substr(out.find("argument", at) + 9));
    return {f, phase};
}

TEST(CheckReference, TellsWhetherTheHeaderBelongsToTheInstant) {
    // tides_coastdata is not run here: the check works on the header of the database alone and has
    // to succeed without tides.out.
    const fs::path dir = scratch_dir("check_reference");
    write_uniform_case(dir, j2000_header());
    const RunResult right = run_in(dir, predict + " --check-reference 2000-01-01T12:00Z");
    ASSERT_EQ(right.status, 0) << right.err;
    EXPECT_NE(right.out.find("M2 "), std::string::npos);
    const auto [f, phase] = largest_differences(right.out);
    EXPECT_LT(f, 0.005) << right.out;
    EXPECT_LT(phase, 0.3) << right.out;
    // An hour later every lunar argument has moved by degrees; a year later the factors too.
    const auto [f_hour, phase_hour] =
        largest_differences(run_in(dir, predict + " --check-reference 2000-01-01T13:00Z").out);
    // In one hour O1, the slowest of the four, turns by 13.94 degrees, K1 by 15.04, M2 by 28.98
    // and S2 by 30, so the largest difference is well clear of 10.
    EXPECT_GT(phase_hour, 10.0);
    const auto [f_year, phase_year] =
        largest_differences(run_in(dir, predict + " --check-reference 2001-01-01T12:00Z").out);
    // The node moves by about 19.4 degrees in this year, from 125.0 to 105.7. In the O1 series
    // used for the header that takes f from about 0.908 to 0.972, a change of 0.06, three times
    // the limit.
    EXPECT_GT(f_year, 0.02);
}

TEST(ReferenceFrame, AgreesWithTheAstronomicalArgumentsNearItsInstant) {
    const fs::path dir = scratch_dir("reference_frame");
    write_uniform_case(dir, j2000_header());
    ASSERT_EQ(run_in(dir, coastdata).status, 0);
    // The instant the header was made for lies in the middle, so no row is more than 12 hours from
    // it. 24 hours in half-hour steps, both ends included, give the 49 rows expected below.
    const std::string range = " --start 2000-01-01T00:00Z --end 2000-01-02 --step 30min";
    ASSERT_EQ(run_in(dir, predict + range + " --output astronomical.csv").status, 0);
    // The same constants and instants, now with the header declared to belong to 12:00. As
    // j2000_header made it for exactly that instant, the two ways of predicting must give nearly
    // the same heights.
    const RunResult own = run_in(dir, predict + range + " --reference-time 2000-01-01T12:00Z --output own.csv");
    ASSERT_EQ(own.status, 0) << own.err;
    const auto a = csv_rows(dir / "astronomical.csv"), b = csv_rows(dir / "own.csv");
    ASSERT_EQ(a.size(), 49u);
    ASSERT_EQ(b.size(), a.size());
    double worst = 0;
    for (std::size_t j = 0; j < a.size(); ++j) {
        EXPECT_EQ(a[j][5], b[j][5]);
        worst = std::max(worst, std::abs(std::stod(a[j][6]) - std::stod(b[j][6])));
    }
    // Amplitudes of 2.3 m in all, header errors of 0.005 in f and 0.3 degrees in V + u.
    EXPECT_LT(worst, 0.015);
    // Two files equal to the last decimal would mean that --reference-time had no effect and that
    // the same calculation was compared with itself.
    EXPECT_GT(worst, 0.0);
}

// One command line that has to be refused. `args` is appended directly to the quoted executable,
// so it begins with a space unless it is empty, and it may hold shell redirections. `what` is the
// label printed when a check fails.
struct RefusalCase {
    std::string what;
    std::string args;
    std::string edit;  // shell line run in the case before, may be empty
    int status;
    std::string message;  // expected within standard error
};

// Every file of a directory with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    // Keyed by file name, so two snapshots compare equal whatever order the directory is listed
    // in, and a file added, removed or changed makes them differ. Directories are passed over,
    // such as the folder `sub` that one case makes.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (!entry.is_directory()) files[entry.path().filename().string()] = read_file(entry.path());
    return files;
}

// Every refusal leaves every file as it was, creates none and says one line (status 1) or the
// line and the usage text (status 2).
TEST(Refusals, OneLineAndNoFileWritten) {
    const char* range = " --start 2026-01-01 --end 2026-01-02 --step 1h";
    // The same text as a std::string, because entries of the table join it with a literal by +,
    // which two character pointers do not allow. The range has 25 hourly instants, which the row
    // limits rest on: a limit of 24 is one row short, and two positions make 50 rows against a
    // limit of 49.
    const std::string day = range;
    const RefusalCase cases[] = {
        {"no tides.out", range, "rm tides.out", 1,
         "tides.out: cannot be opened for reading: No such file or directory (run tides_coastdata"},
        {"no tides.dia", range, "rm tides.dia", 1, "tides.dia: cannot be opened for reading"},
        {"bad number in tides.out", range, "sed -i '$s/.$/x/' tides.out", 1,
         "expected a number in columns 92-99 (north phase of position 1)"},
        // Line 11 is the first data line of the first table (M2's).
        {"negative amplitude", range, "sed -i '11s/^\\(.\\{27\\}\\).\\{12\\}/\\1-0.10000E+01/' tides.out", 1,
         "tides.out:11: -0.10000E+01 in columns 28-39 is a negative amplitude (elevation amplitude of position 1)"},
        {"phase out of range", range, "sed -i '11s/^\\(.\\{41\\}\\).\\{8\\}/\\1  1.E+30/' tides.out", 1,
         "tides.out:11: 1.E+30 in columns 42-49 is not a phase from 0 to 360 degrees (elevation phase of position 1)"},
        {"coordinate that is no number", range, "sed -i '11s/^\\(.\\{1\\}\\).\\{11\\}/\\1   east    /' tides.out", 1,
         "tides.out:11: expected a number in columns 2-12 (longitude of position 1)"},
        {"constituent count", range, "sed -i '1s/4/3/; 5d' coastdata.tdb", 1,
         "tides.out: more constituent tables than the 3 constituents of coastdata.tdb"},
        {"constituent name", range, "sed -i '3s/  S2 /  s2 /' coastdata.tdb", 1,
         "tides.out: table 2 is for \"S2\", but coastdata.tdb names constituent 2 \"s2\""},
        {"unknown name", range, "sed -i 's/  S2 /  X9 /' coastdata.tdb && sed -i 's/^ S2  / X9  /' tides.out", 1,
         "coastdata.tdb:3: constituent \"X9\" is not in the prediction table (--skip-unknown leaves it out)"},
        {"frequency", range, "sed -i '2s/0.1405189025E-03/0.1405289025E-03/' coastdata.tdb", 1,
         "coastdata.tdb:2: constituent \"M2\" has the frequency 1.4052890250E-04 rad/s, but M2 turns at "
         "1.4051890270E-04 rad/s (28.9841042 degrees per hour): it is not what its name says"},
        {"bad time", " --start 2026-13-01 --end 2026-01-02 --step 1h", "", 1,
         "--start: expected a time such as now, today, 2026-01-01 or 2026-01-01T06:00Z, found \"2026-13-01\""},
        {"bad word for a time", " --start tomorrow --days 1 --step 1h", "", 1,
         "--start: expected a time such as now, today, 2026-01-01 or 2026-01-01T06:00Z, found \"tomorrow\""},
        {"bad relative end", " --start 2026-01-01 --end +7 --step 1h", "", 1,
         "--end: expected a duration after the start such as +7d or +36h, found \"+7\""},
        {"bad days", " --start 2026-01-01 --days -1 --step 1h", "", 1,
         "--days: expected a number of days such as 7 or 1.5, found \"-1\""},
        {"end and days", " --start 2026-01-01 --end 2026-01-02 --days 1 --step 1h", "", 2,
         "give either --end or --days, not both"},
        {"extremes without an end", " --start 2026-01-01 --extremes e.csv", "", 2,
         "--start and --end (or --days) go together"},
        {"negative distance", " --start 2026-01-01 --days 1 --step 1h --max-distance -1", "", 2,
         "--max-distance: expected a distance in km, 0 or more, or inf, found \"-1\"\n\nUsage: tides_predict"},
        {"NaN distance", " --start 2026-01-01 --days 1 --step 1h --max-distance nan", "", 2,
         "--max-distance: expected a distance in km, 0 or more, or inf, found \"nan\""},
        {"distance in words", " --start 2026-01-01 --days 1 --step 1h --max-distance=ten", "", 2,
         "--max-distance: expected a distance in km, 0 or more, or inf, found \"ten\""},
        {"distance with a unit", " --start 2026-01-01 --days 1 --step 1h --max-distance 10km", "", 2, "found \"10km\""},
        {"one coordinate", " --at 0.25 --start 2026-01-01 --days 1 --step 1h", "", 1,
         "--at: expected a longitude and a latitude in degrees such as -69.72,41.84, found \"0.25\""},
        {"three coordinates", " --at 0.25,0.25 --at 0.1,0.2,0.3 --start 2026-01-01 --days 1 --step 1h", "", 1,
         "found \"0.1,0.2,0.3\""},
        {"coordinate in words", " --at east,0.25 --start 2026-01-01 --days 1 --step 1h", "", 1, "found \"east,0.25\""},
        {"at and positions", " --at 0.25,0.25 --positions 1 --start 2026-01-01 --days 1 --step 1h", "", 2,
         "--positions chooses positions of tides.out; --at and --at-file give their own"},
        {"at and at-file", " --at 0.25,0.25 --at-file where.txt --start 2026-01-01 --days 1 --step 1h", "", 2,
         "give either --at or --at-file, not both"},
        {"bad line of at-file", " --at-file where.txt --start 2026-01-01 --days 1 --step 1h",
         "printf '0.25 0.25\\n# a comment\\n0.3\\n' >where.txt", 1,
         "where.txt:3: expected a longitude and a latitude in degrees such as -69.72 41.84, found \"0.3\""},
        {"empty at-file", " --at-file where.txt --start 2026-01-01 --days 1 --step 1h",
         "printf '# none\\n\\n' >where.txt", 1, "where.txt: no position in it"},
        {"missing at-file", " --at-file where.txt --start 2026-01-01 --days 1 --step 1h", "", 1,
         "where.txt: cannot be opened for reading: No such file or directory"},
        {"at without the mesh", " --at 0.25,0.25 --start 2026-01-01 --days 1 --step 1h", "rm coastdata.grd tides.out",
         1,
         "coastdata.grd: cannot be opened for reading: No such file or directory (--at and --at-file predict from the "
         "mesh and the database of this directory)"},
        {"days to a fraction of a second", " --start 2026-01-01 --days 0.00001 --step 1s", "", 1,
         "--days: the times are written to the whole second: give no fraction of a second, found \"0.00001\""},
        {"series onto the mesh", day + " --output coastdata.grd", "", 1,
         "coastdata.grd (--output): is the same file as coastdata.grd; no file was read or written"},
        {"extremes onto the positions given", " --at-file where.txt --start 2026-01-01 --days 1 --extremes where.txt",
         "printf '0.25 0.25\\n' >where.txt", 1, "where.txt (--extremes): is the same file as where.txt (--at-file)"},
        {"positions given past the row limit", " --at 0.25,0.25 --at 0.5,0.25" + day + " --max-rows 49", "", 1,
         "tides_predict: the series would have 50 rows (2 positions at 25 instants, at least "},
        {"at without the database", " --at 0.25,0.25 --start 2026-01-01 --days 1 --step 1h", "rm coastdata.tdb", 1,
         "coastdata.tdb: cannot be opened for reading: No such file or directory"},
        {"bad duration", " --start 2026-01-01 --end 2026-01-02 --step 1hour", "", 1,
         "--step: expected a duration such as 30s, 10min, 1h or 1d, found \"1hour\""},
        {"end before start", " --start 2026-01-02 --end 2026-01-01 --step 1h", "", 1,
         "--end 2026-01-01T00:00:00Z is before --start 2026-01-02T00:00:00Z"},
        {"zero step", " --start 2026-01-01 --end 2026-01-02 --step 0min", "", 1,
         "--step: a step of zero gives no series"},
        {"step of a fraction of a second", " --start 2026-01-01 --end 2026-01-02 --step 0.1s", "", 1,
         "--step: the times are written to the whole second: give a whole number of seconds, found \"0.1s\""},
        {"step far below a second", " --start 2026-01-01 --end 2026-01-02 --step 0.000000000000001s", "", 1,
         "--step: the times are written to the whole second: give a whole number of seconds, found "
         "\"0.000000000000001s\""},
        {"step of seconds and a fraction", " --start 2026-01-01 --end 2026-01-02 --step 1.5s", "", 1,
         "--step: the times are written to the whole second"},
        {"start with a fraction", " --start 2026-01-01T00:00:00.5Z --end 2026-01-02 --step 1h", "", 1,
         "--start: the times are written to the whole second: give no fraction of a second, found "
         "\"2026-01-01T00:00:00.5Z\""},
        {"instant with a fraction", " --times when.txt", "printf '2026-01-01\\n2026-01-01T00:00:01,25\\n' >when.txt", 1,
         "when.txt:2: the times are written to the whole second: give no fraction of a second, found "
         "\"2026-01-01T00:00:01,25\""},
        {"a year of seconds", " --start 2026-01-01 --end 2027-01-01 --step 1s", "", 1,
         "tides_predict: the series would have 31,536,001 rows (1 position at 31,536,001 instants, at least "
         "2,207,520,154 bytes), more than the limit of 10,000,000 rows (--max-rows N raises it); no file was written"},
        {"a limit set lower", day + " --max-rows 24", "", 1,
         "tides_predict: the series would have 25 rows (1 position at 25 instants, at least 1,834 bytes), more than "
         "the limit of 24 rows"},
        {"extremes of eight centuries", " --times when.txt --extremes extremes.csv",
         "printf '1600-01-01\\n2400-01-01\\n' >when.txt", 1,
         "tides_predict: the high and low waters would be sought in 42,075,936 ten-minute intervals, each holding at "
         "most one (1 position over 292,194 days), more than the limit of 10,000,000 rows (--max-rows N raises it); no "
         "file was written"},
        {"limit not a number", day + " --max-rows many", "", 1,
         "--max-rows: expected a whole number from 1, found \"many\""},
        {"limit of zero", day + " --max-rows 0", "", 1, "--max-rows: expected a whole number from 1, found \"0\""},
        {"bad list", " --start 2026-01-01 --end 2026-01-02 --step 1h --positions 1,x", "", 1,
         "--positions: expected numbers from 1 and ranges"},
        {"no such position", " --start 2026-01-01 --end 2026-01-02 --step 1h --positions 1-3", "", 1,
         "--positions: position 2 is not in tides.out, which has 1"},
        {"bad times file", " --times when.txt", "printf '2026-01-01\\nnoon\\n' >when.txt", 1,
         "when.txt:2: expected a time in UTC"},
        // Outputs that are inputs, other outputs, or where standard output goes.
        {"series onto the database", day + " --output coastdata.tdb", "", 1,
         "coastdata.tdb (--output): is the same file as coastdata.tdb; no file was read or written"},
        {"series onto tides.out", day + " --output tides.out", "", 1,
         "tides.out (--output): is the same file as tides.out"},
        {"series onto tides.dia by another name", day + " --output ./tides.dia", "", 1,
         "./tides.dia (--output): is the same file as tides.dia"},
        {"series onto the instants", " --times when.txt --output when.txt", "printf '2026-01-01\\n' >when.txt", 1,
         "when.txt (--output): is the same file as when.txt (--times)"},
        {"extremes onto tides.out", day + " --extremes tides.out", "", 1,
         "tides.out (--extremes): is the same file as tides.out; no file was read or written"},
        {"extremes through a link to the database", day + " --extremes link.csv", "ln -s coastdata.tdb link.csv", 1,
         "link.csv (--extremes): is the same file as coastdata.tdb"},
        {"extremes hard-linked to tides.dia", day + " --extremes hard.csv", "ln tides.dia hard.csv", 1,
         "hard.csv (--extremes): is the same file as tides.dia"},
        {"both outputs one new file", day + " --output x.csv --extremes ./x.csv", "", 1,
         "./x.csv (--extremes): is the same file as x.csv (--output)"},
        {"both outputs through a dangling link", day + " --output x.csv --extremes y.csv", "ln -s x.csv y.csv", 1,
         "y.csv (--extremes): is the same file as x.csv (--output)"},
        {"extremes into the default series", day + " --output predict.csv --extremes predict.csv", "", 1,
         "predict.csv (--extremes): is the same file as predict.csv"},
        {"standard output appended to tides.dia", day + " >>tides.dia", "", 1,
         "standard output: is the same file as tides.dia; no file was read or written"},
        {"series to standard output, appended to tides.out", day + " --output - >>tides.out", "", 1,
         "standard output (--output -): is the same file as tides.out"},
        {"the header check onto the database", " --check-reference 2026-01-01 >>coastdata.tdb", "", 1,
         "standard output: is the same file as coastdata.tdb"},
        {"both outputs to standard output, a file", day + " --output - --extremes -", "", 1,
         "standard output (--extremes -): is the same file as standard output (--output -)"},
        {"a series that is a file on a missing folder", day + " --output nowhere/x.csv", "", 1,
         "nowhere/x.csv: cannot be opened for writing: No such file or directory"},
        {"extremes on a missing folder", day + " --extremes nowhere/x.csv", "", 1,
         "nowhere/x.csv: cannot be opened for writing: No such file or directory"},
        {"extremes onto a folder", day + " --extremes sub", "mkdir sub", 1,
         "sub: cannot be opened for writing: Is a directory"},
        {"unknown option", " --start 2026-01-01 --end 2026-01-02 --step 1h --colour", "", 2,
         "tides_predict: unknown argument --colour\n\nUsage: tides_predict"},
        {"missing value", " --start 2026-01-01 --end 2026-01-02 --step", "", 2, "option --step needs a value"},
        {"no instants", "", "", 2, "no instants"},
        {"range and file", " --start 2026-01-01 --end 2026-01-02 --step 1h --times t", "", 2, "not both"},
        {"a limit for the header check", " --check-reference 2026-01-01 --max-rows 5", "", 2,
         "--check-reference takes no other option"},
    };
    for (const RefusalCase& c : cases) {
        // scratch_dir empties the directory of the same name, so the files are made anew for each
        // case and no edit reaches the next one.
        const fs::path dir = scratch_dir("refusal");
        write_uniform_case(dir, j2000_header());
        // Has to come before the edit, since many edits remove or alter tides.out, which this run
        // makes.
        ASSERT_EQ(run_in(dir, coastdata).status, 0);
        if (!c.edit.empty()) {
            // A status of 0 shows that the command ran, not that a sed pattern matched: sed
            // succeeds with no match as well. If the column layout of the files changes, the
            // patterns in the table have to follow.
            ASSERT_EQ(run_in(dir, c.edit).status, 0) << c.what;
        }
        // Taken after the edit, so that the links and lists it makes count as present already, and
        // before the run, so that whatever the tool adds or changes is a difference.
        const auto before = snapshot(dir);
        // The redirections in `args` are carried out by the shell before the tool starts. They are
        // written >> because that opens a file without changing it; with > the file would be empty
        // before the tool could refuse it, and the snapshots would differ.
        const RunResult r = run_in(dir, predict + c.args);
        // From here on the checks are EXPECT with the label of the case, so one failure does not
        // keep the remaining cases from running. The ASSERTs above end the whole test, as a case
        // that could not be set up proves nothing.
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << "\n" << r.err;
        // One newline means the whole message is on one line. For status 2 the usage text follows,
        // so there the lines are not counted.
        if (c.status == 1) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << "\n" << r.err;
        }
        EXPECT_EQ(snapshot(dir), before) << c.what;
    }
}

TEST(Help, ShortAndLongFormsPrintTheUsageAndTouchNothing) {
    // The directory stays empty: help has to work where there is no mesh, database or tides.out.
    const fs::path dir = scratch_dir("help");
    const RunResult long_form = run_in(dir, predict + " --help");
    const RunResult short_form = run_in(dir, predict + " -h");
    EXPECT_EQ(long_form.status, 0);
    EXPECT_EQ(short_form.status, 0);
    EXPECT_NE(long_form.out.find("Usage: tides_predict"), std::string::npos) << long_form.out;
    EXPECT_EQ(short_form.out, long_form.out);
    // Help does not win over other arguments: the combination is refused with the status of a
    // usage error, and the options after -h are not acted on.
    const RunResult extra = run_in(dir, predict + " -h --start 2026-01-01");
    EXPECT_EQ(extra.status, 2);
    EXPECT_NE(extra.err.find("-h, --help and --version take no other argument"), std::string::npos) << extra.err;
    // predict.csv is where a series goes when no --output is given, so it would show that one of
    // the runs had gone on to predict.
    EXPECT_FALSE(fs::exists(dir / "predict.csv"));
}

TEST(SkipUnknown, LeavesTheConstituentOutWithOneWarning) {
    const fs::path dir = scratch_dir("skip_unknown");
    auto list = j2000_header();
    write_uniform_case(dir, list);
    ASSERT_EQ(run_in(dir, coastdata).status, 0);
    // The name is changed in both files because the tool compares them and refuses a database and
    // a tides.out that disagree. X9 is as long as S2, which keeps the fixed columns in place.
    ASSERT_EQ(run_in(dir, "sed -i 's/  S2 /  X9 /' coastdata.tdb && sed -i 's/^ S2  / X9  /' tides.out").status, 0);
    const RunResult skipped =
        run_in(dir, predict + " --start 2026-01-01 --end 2026-01-02 --step 1h --skip-unknown --output skipped.csv");
    ASSERT_EQ(skipped.status, 0) << skipped.err;
    // All of standard error is compared, so a second warning or a repeated one fails the test as
    // well.
    EXPECT_EQ(skipped.err,
              "coastdata.tdb:3: warning: constituent \"X9\" is not in the prediction table and is left out\n");
    // The same as a case without S2 at all.
    const fs::path without = scratch_dir("skip_unknown_without");
    // The second element is S2, the constituent renamed above.
    list.erase(list.begin() + 1);
    write_uniform_case(without, list);
    ASSERT_EQ(run_in(without, coastdata).status, 0);
    ASSERT_EQ(run_in(without, predict + " --start 2026-01-01 --end 2026-01-02 --step 1h").status, 0);
    // Compared byte for byte: the skipped constituent may not leave even a rounding trace in the
    // heights or currents.
    EXPECT_EQ(read_file(dir / "skipped.csv"), read_file(without / "predict.csv"));
}

TEST(BundledExample, PositionsOutsideAndBytesIndependentOfCores) {
    const fs::path dir = scratch_dir("example");
    for (const char* name : {"tides.in", "coastdata.grd", "coastdata.tdb"})
        fs::copy_file(fs::path(TIDES_SOURCE_DIR) / "examples" / name, dir / name);
    ASSERT_EQ(run_in(dir, coastdata).status, 0);
    // Ends in an option that still lacks its value, so each use below has to go on with the name
    // of the extremes file.
    const std::string args = " --start 2026-01-01 --end 2026-01-03 --step 20min --extremes";
    const RunResult all = run_in(dir, predict + args + " extremes.csv --output predict.csv");
    ASSERT_EQ(all.status, 0) << all.err;
    const auto rows = csv_rows(dir / "predict.csv");
    // 17 positions at 145 instants: 48 hours hold 144 steps of 20 minutes, and both ends are
    // included.
    ASSERT_EQ(rows.size(), 17u * 145u);
    for (const auto& row : rows) {
        const int n = std::stoi(row[0]);
        // Column 3 is the `outside` flag. Exactly these four positions of the example lie outside
        // its mesh, and the others must not be flagged.
        EXPECT_EQ(row[3], n == 3 || n == 10 || n == 13 || n == 17 ? "1" : "0") << n;
    }
    EXPECT_EQ(rows[0][1], "-69.724129");
    EXPECT_EQ(rows[0][2], "41.838631");
    // taskset is a Linux tool and may not be installed. Where the shell does not find it, the
    // comparison on one core is left out and the rest of the test still runs.
    if (run_in(dir, "command -v taskset").status == 0) {
        // Binds the run to the first core and writes to other names, so that the files of the
        // unrestricted run remain for the comparison. Equal bytes mean that the division of work
        // among threads affects neither the order of the rows nor a digit.
        ASSERT_EQ(run_in(dir, "taskset -c 0 " + predict + args + " one_core_extremes.csv --output one_core.csv").status,
                  0);
        EXPECT_EQ(read_file(dir / "predict.csv"), read_file(dir / "one_core.csv"));
        EXPECT_EQ(read_file(dir / "extremes.csv"), read_file(dir / "one_core_extremes.csv"));
    }
    // Chosen positions, instants from a file and standard output give the same rows.
    write_file(dir / "when.txt", "# instants\n2026-01-01T00:00Z\n\n2026-01-01T00:20:00Z\n");
    // The positions are asked for out of order on purpose. The expected text below is built by
    // walking `rows`, so the output has to keep the order of the full series, with 2 and 3 before
    // 17.
    const RunResult chosen = run_in(dir, predict + " --times when.txt --positions 17,2-3 --output -");
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    // csv_rows drops the header line, so it is written out here, which also pins the column names.
    std::string expected = "position,longitude,latitude,outside,distance_km,time,elevation_m,east_m_s,north_m_s\n";
    for (const auto& row : rows) {
        const int n = std::stoi(row[0]);
        if ((n == 2 || n == 3 || n == 17) && (row[5] == "2026-01-01T00:00:00Z" || row[5] == "2026-01-01T00:20:00Z")) {
            // Puts the split fields together again with commas and a line end. Three positions at
            // two instants give six lines, identical to those of the full run.
            for (std::size_t f = 0; f < row.size(); ++f) expected += row[f] + (f + 1 < row.size() ? "," : "\n");
        }
    }
    EXPECT_EQ(chosen.out, expected);
}

}  // namespace
