// tides_predict's outputs when things go wrong, end to end on the bundled example: the values
// tides.out holds as words or asterisks, the row limit at its edge, outputs that fail or are
// stopped part of the way (never a file under the final name that passes for complete),
// character devices written directly, and --help and --version of every executable into a
// pipe nobody reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "tool_run.h"

namespace {

using namespace tides_test;
namespace fs = std::filesystem;

const std::string coastdata = "'" TIDES_BINARY "'";
const std::string predict = "'" PREDICT_BINARY "'";

fs::path example_case(const std::string& name) {
    const fs::path dir = scratch_dir(name);
    for (const char* file : {"tides.in", "coastdata.grd", "coastdata.tdb"})
        fs::copy_file(fs::path(TIDES_SOURCE_DIR) / "examples" / file, dir / file);
    EXPECT_EQ(run_in(dir, coastdata).status, 0);
    return dir;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The example has 5 constituents and 17 positions: table t's line of position p.
std::size_t data_index(int table, int position) { return 10 + 21 * table + position - 1; }

void put(std::vector<std::string>& lines, std::size_t index, std::size_t column, const std::string& text) {
    lines[index].replace(column - 1, text.size(), text);
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + '\n';
    return text;
}

// The names in `dir` that hold `part`.
std::vector<std::string> names_with(const fs::path& dir, const std::string& part) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().find(part) != std::string::npos)
            names.push_back(entry.path().filename().string());
    return names;
}

const std::string range = " --start 2026-01-01 --end 2026-01-01T02:00Z --step 1h";

// Fields the results writer puts for values it cannot show as numbers: each leaves its
// quantity (or its coordinate) blank at that position, with a warning naming the line, and a
// count; every other value is that of the file as written.
TEST(UnshownValues, LeftBlankWithAWarningAndACount) {
    const fs::path dir = example_case("unshown");
    ASSERT_EQ(run_in(dir, predict + range + " --output plain.csv").status, 0);
    auto lines = lines_of(read_file(dir / "tides.out"));
    put(lines, data_index(0, 1), 28, "         NaN");  // elevation amplitude of M2, position 1
    put(lines, data_index(0, 2), 42, "Infinity");      // elevation phase, position 2
    for (int t = 0; t < 5; ++t) put(lines, data_index(t, 3), 2, "***********");  // longitude of 3
    put(lines, data_index(1, 3), 92, "    -Inf");      // north phase of the second, position 3
    put(lines, data_index(4, 5), 53, "   -Infinity");  // east amplitude of the last, position 5
    put(lines, data_index(2, 6), 78, "************");  // north amplitude, position 6
    write_file(dir / "tides.out", joined(lines));
    const RunResult r = run_in(dir, predict + range + " --output predict.csv --extremes extremes.csv");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(
        r.err,
        "tides.out:11: warning: the elevation amplitude of M2 of position 1 is not finite (\"NaN\"): its "
        "elevation is left blank\n"
        "tides.out:12: warning: the elevation phase of M2 of position 2 is not finite (\"Infinity\"): its "
        "elevation is left blank\n"
        "tides.out:13: warning: the longitude of position 3 is too wide for its columns (\"***********\"): it is left "
        "blank\n"
        "tides.out:34: warning: the north phase of S2 of position 3 is not finite (\"-Inf\"): its north "
        "velocity is left blank\n"
        "tides.out:58: warning: the north amplitude of N2 of position 6 is too wide for its columns "
        "(\"************\"): its "
        "north velocity is left blank\n"
        "tides.out:99: warning: the east amplitude of O1 of position 5 is not finite (\"-Infinity\"): its east "
        "velocity is left blank\n"
        "tides_predict: warning: 5 positions of tides.out with a value not shown as a number (not finite, or too wide "
        "for its columns), on 6 lines; those values are left blank\n"
        // Position 3, outside the mesh, at no known distance without its longitude.
        "tides_predict: 4 of 17 positions lie outside the mesh, up to 19.9 km from it; 1 of them, farther than 10 km "
        "(--max-distance), is left blank; 1, at no known distance from it, is left blank\n");
    // Row by row: the blank fields where said, every other field as in the plain run.
    const auto plain = lines_of(read_file(dir / "plain.csv")), got = lines_of(read_file(dir / "predict.csv"));
    ASSERT_EQ(got.size(), plain.size());
    const auto fields = [](const std::string& row) {
        std::vector<std::string> f;
        std::size_t at = 0;
        for (std::size_t comma; (comma = row.find(',', at)) != std::string::npos; at = comma + 1)
            f.push_back(row.substr(at, comma - at));
        f.push_back(row.substr(at));
        return f;
    };
    for (std::size_t k = 1; k < got.size(); ++k) {
        auto want = fields(plain[k]);
        const int n = std::stoi(want[0]);
        if (n == 1 || n == 2) want[6] = "";
        if (n == 3) want[1] = want[4] = want[6] = want[7] = want[8] = "";
        if (n == 5) want[7] = "";
        if (n == 6) want[8] = "";
        EXPECT_EQ(fields(got[k]), want) << got[k];
    }
    // No high or low water where the elevation is unknown.
    for (const auto& row : lines_of(read_file(dir / "extremes.csv"))) {
        EXPECT_NE(row.rfind("1,", 0), 0u) << row;
        EXPECT_NE(row.rfind("2,", 0), 0u) << row;
    }
    // Of many such lines, the first ten are named.
    lines = lines_of(read_file(dir / "tides.out"));
    for (int p = 1; p <= 17; ++p) put(lines, data_index(3, p), 67, "     NaN");
    write_file(dir / "tides.out", joined(lines));
    const RunResult many = run_in(dir, predict + range + " --max-distance inf");
    ASSERT_EQ(many.status, 0) << many.err;
    const auto warned = lines_of(many.err);
    ASSERT_EQ(warned.size(), 12u) << many.err;
    EXPECT_EQ(
        warned[10],
        "tides_predict: warning: 17 positions of tides.out with a value not shown as a number (not finite, or too wide "
        "for its columns), on 23 lines, the first 10 named above; those values are left blank");
    EXPECT_EQ(warned[11],
              "tides_predict: 4 of 17 positions lie outside the mesh, up to 19.9 km from it; --max-distance inf "
              "leaves every value");
}

// A request of exactly the limit runs, one row more is refused; the bytes the refusal names
// are at most those the run writes.
TEST(RowLimit, AtTheLimitRunsAndOneRowMoreIsRefused) {
    const fs::path dir = example_case("row_limit");
    const std::string hours = " --start 2026-01-01 --end 2026-01-01T23:00Z --step 1h";  // 24 instants
    const RunResult over = run_in(dir, predict + hours + " --max-rows 407");
    ASSERT_EQ(over.status, 1);
    const std::string at_least = "at least ";
    const std::size_t at = over.err.find(at_least);
    ASSERT_NE(at, std::string::npos) << over.err;
    std::string digits;
    for (std::size_t k = at + at_least.size(); over.err[k] != ' '; ++k)
        if (over.err[k] != ',') digits += over.err[k];
    EXPECT_NE(over.err.find("408 rows (17 positions at 24 instants"), std::string::npos) << over.err;
    const RunResult fits = run_in(dir, predict + hours + " --max-rows 408");
    ASSERT_EQ(fits.status, 0) << fits.err;
    EXPECT_LE(std::stoull(digits), fs::file_size(dir / "predict.csv"));
    EXPECT_GT(std::stoull(digits), fs::file_size(dir / "predict.csv") * 9 / 10);
    // The extremes: 17 positions over a day are 17 x 144 intervals.
    const std::string day = " --start 2026-01-01 --end 2026-01-02 --step 1h --extremes e.csv";
    const RunResult extremes_over = run_in(dir, predict + day + " --max-rows 2447");
    EXPECT_EQ(extremes_over.status, 1);
    EXPECT_NE(extremes_over.err.find("in 2,448 ten-minute intervals"), std::string::npos) << extremes_over.err;
    EXPECT_EQ(run_in(dir, predict + day + " --max-rows 2448").status, 0);
}

// A run that fails part of the way leaves no file under the name of the output that failed,
// and the earlier run's file is gone from the start; an output completed before another failed
// keeps its name.
TEST(StagedOutputs, AFailedRunLeavesNoSeriesThatPassesForComplete) {
    const fs::path dir = example_case("staged");
    const std::string month = " --start 2026-01-01 --end 2026-02-01 --step 1min --max-rows 1000000";
    ASSERT_EQ(run_in(dir, predict + month + " --output whole.csv").status, 0);
    const std::string whole = read_file(dir / "whole.csv");
    ASSERT_GT(whole.size(), 2000000u);

    // Writes past 1 MB fail (SIGXFSZ ignored, so the write says "File too large").
    write_file(dir / "predict.csv", "an earlier run's series\n");
    const RunResult cut = run_in(dir, "trap '' XFSZ; ulimit -f 1024; exec " + predict + month);
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err, "predict.csv: cannot be written: File too large\n");
    EXPECT_FALSE(fs::exists(dir / "predict.csv"));
    EXPECT_TRUE(names_with(dir, ".incomplete-").empty());

    // The series is complete and named; the extremes on a full disk are not.
    const RunResult extremes = run_in(dir, predict + month + " --output predict.csv --extremes /dev/full");
    EXPECT_EQ(extremes.status, 1);
    EXPECT_EQ(extremes.err, "/dev/full: cannot be written: No space left on device\n");
    EXPECT_EQ(read_file(dir / "predict.csv"), whole);

    // SIGTERM: stopped at the next write, nothing left under the name or beside it. The signal
    // is sent once the run writes its staged file, however slow the machine, and never after
    // the run has ended (the series takes some seconds).
    write_file(dir / "predict.csv", "an earlier run's series\n");
    const std::string days = " --start 2026-01-01 --end 2026-01-31 --step 1s --max-rows 100000000";
    const RunResult stopped =
        run_in(dir, predict + days + " & pid=$!; while kill -0 $pid 2>/dev/null && ! ls predict.csv.incomplete-* >/dev/null 2>&1; "
                                     "do sleep 0.01; done; kill -TERM $pid; wait $pid");
    EXPECT_EQ(stopped.status, 143);
    EXPECT_EQ(stopped.err, "tides_predict: interrupted by signal SIGTERM\n");
    EXPECT_FALSE(fs::exists(dir / "predict.csv"));
    EXPECT_TRUE(names_with(dir, ".incomplete-").empty());

    // Character devices are written directly, and may stand for both outputs.
    const RunResult null = run_in(dir, predict + month + " --output /dev/null --extremes /dev/null");
    EXPECT_EQ(null.status, 0) << null.err;
}

// Through a symbolic link the temporary lies beside the link's target, which takes the series;
// in a folder that takes no new file, while the file in it may be written, the file is written
// in place and emptied when the run fails.
TEST(StagedOutputs, ThroughALinkAndInAFolderThatTakesNoNewFile) {
    const fs::path dir = example_case("staged_link");
    const std::string day = " --start 2026-01-01 --end 2026-01-02 --step 1min";
    ASSERT_EQ(run_in(dir, predict + day + " --output whole.csv").status, 0);
    const std::string whole = read_file(dir / "whole.csv");
    fs::create_directories(dir / "elsewhere");
    fs::create_symlink("elsewhere/series.csv", dir / "link.csv");
    const RunResult linked = run_in(dir, predict + day + " --output link.csv");
    ASSERT_EQ(linked.status, 0) << linked.err;
    EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
    EXPECT_EQ(read_file(dir / "elsewhere/series.csv"), whole);

    if (!can_run_as_nobody(PREDICT_BINARY)) GTEST_SKIP() << "needs root, and a build the user nobody can reach";
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    write_file(dir / "predict.csv", "an earlier run's series\n");
    fs::permissions(dir / "predict.csv",
                    fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
    ProcessOptions options;
    options.binary = PREDICT_BINARY;
    options.args = {"--start", "2026-01-01", "--end", "2026-01-02", "--step", "1min"};
    options.dir = dir;
    options.as_nobody = true;
    const ProcessResult in_place = run_process(options);
    ASSERT_EQ(in_place.status, 0) << in_place.err;
    EXPECT_EQ(read_file(dir / "predict.csv"), whole);
    options.file_size_limit = 100000;
    const ProcessResult cut = run_process(options);
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err, "predict.csv: cannot be written: File too large\n");
    EXPECT_EQ(fs::file_size(dir / "predict.csv"), 0u);
}

// A run killed outright (SIGKILL) at instants spread over its length leaves under the final
// name the whole series, the earlier run's file (killed before it was removed, while the inputs
// were read) or nothing; what it may leave beside it is the temporary NAME.incomplete-PID.
TEST(StagedOutputs, AKilledRunLeavesNoSeriesThatPassesForComplete) {
    const fs::path dir = example_case("killed");
    const std::string days = " --start 2026-01-01 --end 2026-01-03 --step 1s >/dev/null 2>&1";
    const std::string command = "cd '" + dir.string() + "' && exec timeout -s KILL ";
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(std::system((command + "60 " + predict + days).c_str()), 0);
    const double whole_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string whole = read_file(dir / "predict.csv");
    int replaced = 0;
    constexpr int instants = 8;
    for (int at = 0; at < instants; ++at) {
        const double kill_after = whole_seconds * (at + 0.5) / instants;
        SCOPED_TRACE("killed after " + std::to_string(kill_after) + " s");
        write_file(dir / "predict.csv", "an earlier run's series\n");
        std::system((command + std::to_string(kill_after) + " " + predict + days).c_str());
        if (fs::exists(dir / "predict.csv")) {
            const std::string left = read_file(dir / "predict.csv");
            EXPECT_TRUE(left == whole || left == "an earlier run's series\n")
                << left.size() << " bytes under predict.csv";
            replaced += left == whole;
        } else {
            ++replaced;
        }
        for (const std::string& name : names_with(dir, ".incomplete-")) {
            EXPECT_EQ(name.rfind("predict.csv.incomplete-", 0), 0u) << name;
            fs::remove(dir / name);
        }
    }
    EXPECT_GT(replaced, 0);
}

// --help and --version into a pipe whose reader has gone: status 1 and a line, as for a run
// whose standard output fails, not death by SIGPIPE.
TEST(ClosedPipe, HelpAndVersionOfEveryExecutableEndWithStatusOne) {
    const fs::path dir = scratch_dir("closed_pipe");
    for (const char* binary : {TIDES_BINARY, TIDES_REFERENCE_BINARY, PREDICT_BINARY, DATUMS_BINARY}) {
        for (const char* argument : {"--help", "--version"}) {
            SCOPED_TRACE(std::string(binary) + " " + argument);
            ProcessOptions options;
            options.binary = binary;
            options.args = {argument};
            options.dir = dir;
            options.stdout_mode = StdoutMode::broken_pipe;
            const ProcessResult r = run_process(options);
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("standard output"), std::string::npos) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }
    // A run's series to standard output likewise.
    const fs::path run_dir = example_case("closed_pipe_run");
    ProcessOptions options;
    options.binary = PREDICT_BINARY;
    options.args = {"--start", "2026-01-01", "--end", "2026-01-02", "--step", "1min", "--output", "-"};
    options.dir = run_dir;
    options.stdout_mode = StdoutMode::broken_pipe;
    const ProcessResult r = run_process(options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "standard output: cannot be written: Broken pipe\n");
}

}  // namespace
