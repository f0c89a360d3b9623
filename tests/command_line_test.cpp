// End-to-end runs of the built tool with arguments: -h, --help and --version answer on standard
// output, anything else is refused with status 2 and the usage text on standard error, a tidy
// output that is another file of the run is refused with status 1, and none of them reads or
// writes a file; without arguments the run goes on as always.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/run_tool.h"

namespace tides_test {
namespace {

// Every file of the directory with its bytes.
std::map<std::string, std::string> snapshot(const ScratchDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        files[entry.path().filename().string()] = read_file(entry.path());
    }
    return files;
}

// A complete case whose tides.out is left by an earlier run; tides.dia and diag.out are absent,
// so creating them would show.
void write_case(const ScratchDir& dir) {
    dir.write("tides.in", "1\n0.75 0.25\n");
    dir.write("coastdata.grd", square_mesh);
    dir.write(
        "coastdata.tdb",
        database({"M2"}, {{"1 0", "1 0", "1 0"}, {"1 0", "1 0", "1 0"}, {"1 0", "1 0", "1 0"}, {"1 0", "1 0", "1 0"}}));
    dir.write("tides.out", "tables of an earlier run\n");
}

std::string usage_text() {
    ScratchDir dir;
    return run_tool(dir, {"--help"}).out;
}

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutputAndTouchNoFile) {
    struct Case {
        const char* argument;
        std::string expected_out;
    };
    const Case cases[] = {
        {"--help", usage_text()},
        {"-h", usage_text()},
        {"--version", "tides_coastdata " TIDES_VERSION "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        ScratchDir dir;
        write_case(dir);
        const auto before = snapshot(dir);
        RunResult run = run_tool(dir, {c.argument});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.expected_out);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(snapshot(dir), before);
    }
}

TEST(CommandLine, UsageTextNamesTheCallTheFilesAndTheManual) {
    const std::string usage = usage_text();
    EXPECT_EQ(usage.rfind("Usage: tides_coastdata [--strict]", 0), 0u) << usage;
    for (const char* mention :
         {"-h", "--help", "--version", "--strict", "--quiet", "--csv", "--netcdf", "--max-index", "--max-distance",
          "tides.in", "coastdata.grd", "coastdata.tdb", "tides.out", "tides.dia", "diag.out", "man tides_coastdata"}) {
        EXPECT_NE(usage.find(mention), std::string::npos) << mention;
    }
}

TEST(CommandLine, AnyOtherArgumentIsRefusedWithoutTouchingAFile) {
    const std::string usage = usage_text();
    struct Case {
        std::vector<std::string> args;
        std::string named;  // the argument the refusal names
    };
    const Case cases[] = {
        {{"--hlep"}, "\"--hlep\""},
        {{"-H"}, "\"-H\""},
        {{"-help"}, "\"-help\""},
        {{"-h", "--help"}, "\"--help\""},
        {{""}, "\"\""},
        {{"tides.in"}, "\"tides.in\""},
        {{"--help", "--version"}, "\"--version\""},
        {{"--version", "x"}, "\"x\""},
        {{"-x", "--help"}, "\"-x\""},
        {{"--strict", "--help"}, "--help takes no other argument"},
        {{"--strict", "--strict"}, "--strict given twice"},
        {{"--quiet", "--strict", "--quiet"}, "--quiet given twice"},
        {{"--quiet", "-h"}, "-h takes no other argument"},
        {{"--csv"}, "--csv needs a value"},
        {{"--csv", ""}, "--csv needs a file name, found \"\""},
        {{"--csv", "--strict"}, "--csv needs a file name, found \"--strict\""},
        {{"--csv", "a.csv", "--csv", "b.csv"}, "--csv given twice"},
        {{"--max-index", "1"}, "--max-index applies to --csv and --netcdf"},
        {{"--csv", "a.csv", "--max-index", "one"}, "--max-index needs a number, found \"one\""},
        {{"--csv", "a.csv", "--max-index", "nan"}, "found \"nan\""},
        {{"--csv", "a.csv", "--max-index", "1.5x"}, "found \"1.5x\""},
        {{"--csv", "a.csv", "--max-index", ""}, "found \"\""},
        {{"--csv", "a.csv", "--max-index", "1", "--max-index", "2"}, "--max-index given twice"},
        {{"--csv", "a.csv", "--max-index"}, "--max-index needs a value"},
        {{"--max-distance", "5"}, "--max-distance applies to --csv and --netcdf"},
        {{"--csv", "a.csv", "--max-distance", "-1"},
         "--max-distance needs a distance in km, 0 or more, or inf, found \"-1\""},
        {{"--csv", "a.csv", "--max-distance", "nan"},
         "--max-distance needs a distance in km, 0 or more, or inf, found \"nan\""},
        {{"--csv", "a.csv", "--max-distance", "ten"}, "found \"ten\""},
        {{"--csv", "a.csv", "--max-distance", "10km"}, "found \"10km\""},
        {{"--csv", "a.csv", "--max-distance", ""},
         "--max-distance needs a distance in km, 0 or more, or inf, found \"\""},
        {{"--csv", "a.csv", "--max-distance", "1", "--max-distance", "inf"}, "--max-distance given twice"},
        {{"--csv", "a.csv", "--max-distance"}, "--max-distance needs a value"},
        {{"--netcdf", "a.nc", "--verbose"}, "\"--verbose\""},
    };
    for (const Case& c : cases) {
        for (const std::string& binary : tool_binaries) {
            SCOPED_TRACE(c.named + " " + binary);
            ScratchDir dir;
            write_case(dir);
            const auto before = snapshot(dir);
            RunResult run = run_tool(dir, c.args, binary);
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err.rfind("tides_coastdata: ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
            ASSERT_GE(run.err.size(), usage.size());
            EXPECT_EQ(run.err.substr(run.err.size() - usage.size()), usage);
            EXPECT_EQ(snapshot(dir), before);
        }
    }
}

// A tidy output that is another file of the run is refused like a fixed output that is one:
// status 1 and one line, before anything is read or written, by the name or through a link,
// whether the file exists or not.
TEST(CommandLine, TidyOutputsThatAreAnotherFileOfTheRunAreRefused) {
    struct Case {
        std::vector<std::string> args;
        std::string refusal;
    };
    const Case cases[] = {
        {{"--csv", "tides.in"}, "tides.in (--csv): is the same file as tides.in"},
        {{"--csv", "./tides.out"}, "./tides.out (--csv): is the same file as tides.out"},
        {{"--netcdf", "link.nc"}, "link.nc (--netcdf): is the same file as coastdata.tdb"},
        {{"--csv", "tides.dia"}, "tides.dia (--csv): is the same file as tides.dia"},
        {{"--csv", "new.csv", "--netcdf", "./new.csv"}, "./new.csv (--netcdf): is the same file as new.csv (--csv)"},
        {{"--csv", "same", "--netcdf", "same"}, "same (--netcdf): is the same file as same (--csv)"},
        {{"--csv", "link.nc", "--netcdf", "tides.in"}, "link.nc (--csv): is the same file as coastdata.tdb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        ScratchDir dir;
        write_case(dir);
        std::filesystem::create_symlink("coastdata.tdb", dir.path() / "link.nc");
        const auto before = snapshot(dir);
        for (const std::string& binary : tool_binaries) {
            RunResult run = run_tool(dir, c.args, binary);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, c.refusal + "; no file was read or written\n");
            EXPECT_EQ(snapshot(dir), before);
        }
    }
}

// The console is a file of the run too: a tidy output that is where standard output or error
// goes would take the console's lines. Appending redirections keep the file's bytes, so the
// refusal must leave it exactly as it was.
TEST(CommandLine, TidyOutputThatIsTheConsoleIsRefused) {
    for (const std::string& binary : tool_binaries) {
        for (const char* stream : {"standard output", "standard error"}) {
            SCOPED_TRACE(binary + " " + stream);
            ScratchDir dir;
            write_case(dir);
            dir.write("console.txt", "kept\n");
            const bool out = std::string(stream) == "standard output";
            const std::string command = "cd '" + dir.path().string() + "' && '" + binary + "' --csv console.txt " +
                                        (out ? ">>console.txt 2>err.txt" : "2>>console.txt >err.txt");
            const int status = std::system(command.c_str());
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 1);
            const std::string refusal =
                std::string("console.txt (--csv): is the same file as ") + stream + "; no file was read or written\n";
            EXPECT_EQ(dir.read("console.txt"), out ? "kept\n" : "kept\n" + refusal);
            EXPECT_EQ(dir.read("err.txt"), out ? refusal : "");
            EXPECT_EQ(dir.read("tides.out"), "tables of an earlier run\n");
            EXPECT_FALSE(dir.exists("tides.dia"));
        }
    }
}

// X of --max-index beyond the floats' range is rounded as any number: 1e40 is infinity (nothing
// is left out), 1e-50 is zero (every position outside the mesh is left out).
TEST(CommandLine, AMaxIndexBeyondTheFloatRangeIsRounded) {
    for (const std::string& binary : tool_binaries) {
        SCOPED_TRACE(binary);
        ScratchDir dir;
        write_case(dir);
        dir.write("tides.in", "2\n0.75 0.25\n3.0 3.0\n");
        auto csv_with = [&](std::vector<std::string> extra) {
            std::vector<std::string> args = {"--csv", "out.csv", "--max-distance", "inf"};
            args.insert(args.end(), extra.begin(), extra.end());
            EXPECT_EQ(run_tool(dir, args, binary).status, 0);
            return dir.read("out.csv");
        };
        const std::string all = csv_with({});
        EXPECT_EQ(csv_with({"--max-index", "1e40"}), all);
        EXPECT_EQ(csv_with({"--max-index", "inf"}), all);
        const std::string none = csv_with({"--max-index", "1e-50"});
        EXPECT_EQ(none, csv_with({"--max-index", "0"}));
        EXPECT_NE(none, all);
        EXPECT_EQ(none.substr(0, none.rfind("\n2,")), all.substr(0, all.rfind("\n2,")));  // position 1 inside
        EXPECT_NE(none.find(",,"), std::string::npos);
    }
}

TEST(CommandLine, WithoutArgumentsTheRunReplacesTheOutputs) {
    ScratchDir dir;
    write_case(dir);
    RunResult run = run_tool(dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("**** RESULTS HAVE BEEN STORED IN FILE: TIDES.OUT ****\n"), std::string::npos);
    EXPECT_EQ(dir.read("tides.out").find("earlier run"), std::string::npos);
    EXPECT_NE(dir.read("tides.out").find(" M2        \n"), std::string::npos);
    EXPECT_TRUE(dir.exists("tides.dia"));
    EXPECT_TRUE(dir.exists("diag.out"));
}

}  // namespace
}  // namespace tides_test
