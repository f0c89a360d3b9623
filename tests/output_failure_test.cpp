// Outputs that cannot take what the run writes, one table: each of tides.out, tides.dia,
// diag.out and standard output sent to /dev/full, in place of a directory, unwritable for a
// user who is not root (a file of root's, or of the user's own), or failing only on its last
// bytes, on the normal path and on the paths of an input failure and of the node error. A run
// whose output was lost must end with status 1, name the output in one diagnostic line and never
// print the closing line; both designs agree.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/small_case.h"

namespace tides_test {
namespace {

struct Row {
    Row(std::string name, CaseSetup setup, int status, std::string err, std::string out,
        std::optional<std::string> tides_out, std::optional<std::string> dia)
        : name(std::move(name)), setup(std::move(setup)), status(status), err(std::move(err)), out(std::move(out)),
          tides_out(std::move(tides_out)), dia(std::move(dia)) {}

    std::string name;
    CaseSetup setup;  // its entries are changes to the base case
    int status;
    std::string err;                       // the whole standard error
    std::string out;                       // the whole console
    std::optional<std::string> tides_out;  // absent: no regular file is left (a device, a directory)
    std::optional<std::string> dia;
};

CaseSetup changed(std::vector<Entry> changes) {
    CaseSetup setup;
    setup.entries = std::move(changes);
    return setup;
}

Entry to_full(const std::string& name) { return {name, Make::symlink, "/dev/full"}; }
Entry to_null(const std::string& name) { return {name, Make::symlink, "/dev/null"}; }

std::string no_space(const std::string& output) { return output + ": cannot be written: No space left on device\n"; }

std::vector<Row> rows() {
    // Enough positions that every output passes its buffer and is written during the run.
    constexpr int many = 2000;
    const Entry many_positions{"tides.in", Make::file, std::to_string(many) + "\n" + repeated("0.75 0.25\n", many)};
    const std::string many_reports = repeated(report_of_base, many);
    const std::string many_blocks = repeated(block_of_base, many);
    const Entry bad_position{"tides.in", Make::file, "1\n1e 0.25\n"};
    const std::string bad_position_err = "tides.in:2: expected a real number (longitude of position 1), found \"1e\"\n";
    // The block of node 3 claims to be node 5.
    const Entry node_error{"coastdata.tdb", Make::file, edited(base_tdb, "\n3 0.5", "\n5 0.5")};
    const std::string node_error_lines =
        " ERROR FINDING NODE            3 PROGRAM HAS FOUND NODE            5 IN ITS PLACE\n"
        "  PROGRAM WILL NOW BE TERMINATED\n";
    const std::string complete_out = mesh_progress + report_of_base + closing_lines;
    const std::string stopped_out = mesh_progress + report_of_base;
    const std::string full_dia = block_of_base + report_of_base;

    CaseSetup stdout_full = changed({});
    stdout_full.stdout_mode = StdoutMode::to_path;
    stdout_full.stdout_path = "/dev/full";
    CaseSetup stdout_broken = changed({});
    stdout_broken.stdout_mode = StdoutMode::broken_pipe;
    CaseSetup stdout_broken_many = changed({many_positions});
    stdout_broken_many.stdout_mode = StdoutMode::broken_pipe;
    CaseSetup stdout_broken_bad =
        changed({{"coastdata.grd", Make::file, edited(square_mesh, "4 0.0 1.0", "4 0.0 1x")}});
    stdout_broken_bad.stdout_mode = StdoutMode::broken_pipe;
    const std::string many_results = results_header + constituent_heading("M2") + repeated(data_line_of_base, many);
    CaseSetup stdout_closed = changed({});
    stdout_closed.stdout_mode = StdoutMode::closed;
    // Standard output a regular file that takes the progress lines and nothing more, so only the
    // last write, at the end of the run, fails; the files are devices, which no size cap limits.
    CaseSetup stdout_last = changed({to_null("tides.out"), to_null("tides.dia")});
    stdout_last.stdout_mode = StdoutMode::to_path;
    stdout_last.file_size_limit = static_cast<std::int64_t>(mesh_progress.size());
    CaseSetup unwritable_dir = changed({});
    unwritable_dir.unprivileged = true;
    unwritable_dir.read_only_dir = true;
    CaseSetup protected_dia = changed({{"tides.dia", Make::unreadable, "an earlier run's log\n"}});
    protected_dia.unprivileged = true;
    CaseSetup protected_diag = changed({{"diag.out", Make::unreadable, ""}});
    protected_diag.unprivileged = true;
    // The user's own file, which truncation would refuse: it is not replaced either.
    CaseSetup read_only_out = changed({{"tides.out", Make::read_only, "an earlier run's tables\n"}});
    read_only_out.unprivileged = true;

    return {
        // The whole output in the buffer: only the final flush fails.
        {"tides.out on /dev/full",
         changed({to_full("tides.out")}),
         1,
         no_space("tides.out"),
         stopped_out,
         {},
         full_dia},
        {"tides.dia on /dev/full",
         changed({to_full("tides.dia")}),
         1,
         no_space("tides.dia"),
         stopped_out,
         results_of_base,
         {}},
        {"diag.out on /dev/full takes nothing and loses nothing", changed({to_full("diag.out")}), 0, "", complete_out,
         results_of_base, full_dia},
        // A lost console costs no file: the run goes on and reports the loss once, at its end.
        {"standard output on /dev/full", stdout_full, 1, no_space("standard output"), "", results_of_base, full_dia},
        {"standard output a pipe that nobody reads", stdout_broken, 1,
         "standard output: cannot be written: Broken pipe\n", "", results_of_base, full_dia},
        {"standard output a pipe that nobody reads, many positions", stdout_broken_many, 1,
         "standard output: cannot be written: Broken pipe\n", "", many_results, many_blocks + many_reports},
        {"standard output fails on its last bytes only",
         stdout_last,
         1,
         "standard output: cannot be written: File too large\n",
         mesh_progress,
         {},
         {}},
        // Outputs that pass their buffer: a write during the run fails.
        {"tides.out on /dev/full after many positions",
         changed({to_full("tides.out"), many_positions}),
         1,
         no_space("tides.out"),
         mesh_progress + many_reports,
         {},
         many_blocks + many_reports},
        {"tides.dia on /dev/full after many positions",
         changed({to_full("tides.dia"), many_positions}),
         1,
         no_space("tides.dia"),
         "",
         results_header,
         {}},
        // The other paths: an input failure and the node error.
        {"tides.out on /dev/full after an input failure",
         changed({to_full("tides.out"), bad_position}),
         1,
         bad_position_err + no_space("tides.out"),
         "",
         {},
         ""},
        {"tides.dia on /dev/full after the node error",
         changed({to_full("tides.dia"), node_error}),
         1,
         no_space("tides.dia"),
         stopped_out + node_error_lines,
         results_header,
         {}},
        {"standard output closed", stdout_closed, 1, "standard output: cannot be written: Bad file descriptor\n", "",
         results_of_base, full_dia},
        {"standard output a pipe that nobody reads, then an input failure", stdout_broken_bad, 1,
         "coastdata.grd:6: expected a real number (latitude of node 4), found \"1x\"\n"
         "standard output: cannot be written: Broken pipe\n",
         "", results_header, block_of_base},
        // Outputs that cannot be created.
        {"tides.out is a directory",
         changed({{"tides.out", Make::directory, ""}}),
         1,
         "tides.out: cannot be opened for writing: Is a directory\n",
         "",
         {},
         {}},
        {"tides.dia is a directory",
         changed({{"tides.dia", Make::directory, ""}}),
         1,
         "tides.dia: cannot be opened for writing: Is a directory\n",
         "",
         "",
         {}},
        {"diag.out is a directory", changed({{"diag.out", Make::directory, ""}}), 1,
         "diag.out: cannot be opened for writing: Is a directory\n", "", results_header, block_of_base},
        {"a directory the user cannot write",
         unwritable_dir,
         1,
         "tides.out: cannot be opened for writing: Permission denied\n",
         "",
         {},
         {}},
        {"a tides.dia the user cannot write", protected_dia, 1,
         "tides.dia: cannot be opened for writing: Permission denied\n", "", "", "an earlier run's log\n"},
        {"a diag.out the user cannot write", protected_diag, 1,
         "diag.out: cannot be opened for writing: Permission denied\n", "", results_header, block_of_base},
        {"a read-only tides.out of the user's own",
         read_only_out,
         1,
         "tides.out: cannot be opened for writing: Permission denied\n",
         "",
         "an earlier run's tables\n",
         {}},
    };
}

TEST(OutputFailure, EveryLostOutputIsReportedWithStatusOne) {
    for (Row row : rows()) {
        SCOPED_TRACE(row.name);
        row.setup.entries = with_changes(base_case, row.setup.entries);
        const CaseOutcome fast = run_case(tool_binaries[0], row.setup);
        if (fast.skipped) {
            std::cout << "[ SKIPPED ROW ] " << row.name << ": no user other than root can be taken\n";
            continue;
        }
        const CaseOutcome reference = run_case(tool_binaries[1], row.setup);
        ASSERT_FALSE(fast.timed_out || reference.timed_out) << "a run did not finish";
        EXPECT_TRUE(same_bytes(fast, reference))
            << "the designs disagree; reference design's stderr: " << reference.err;
        EXPECT_EQ(fast.status, row.status);
        EXPECT_EQ(fast.err, row.err);
        EXPECT_EQ(fast.out, row.out);
        EXPECT_EQ(fast.tides_out, row.tides_out);
        EXPECT_EQ(fast.tides_dia, row.dia);
    }
}

// tides.dia a regular file that fills up while the element reports are written (a cap on the
// size of files), the console a regular file too, so that each is written by a writer of its
// own on several cores: at each cap, in the first batch and in later ones, the console holds the
// reports up to the batch where tides.dia failed, as the reference design's console does.
TEST(OutputFailure, ATidesDiaThatFillsDuringTheReportsStopsTheConsoleAtTheSameBatch) {
    constexpr int many = 10000;
    const std::vector<Entry> entries = with_changes(
        base_case, {{"tides.in", Make::file, std::to_string(many) + "\n" + repeated("0.75 0.25\n", many)}});
    const std::size_t echo = repeated(block_of_base, many).size();
    const std::size_t report = report_of_base.size();
    for (const std::size_t reports : {std::size_t{1}, std::size_t{4000}, std::size_t{5000}, std::size_t{9000}}) {
        SCOPED_TRACE(reports);
        CaseSetup setup;
        setup.entries = entries;
        setup.stdout_mode = StdoutMode::to_path;
        setup.file_size_limit = static_cast<std::int64_t>(echo + reports * report + report / 2);
        const CaseOutcome reference = run_case(tool_binaries[1], setup);
        EXPECT_EQ(reference.status, 1);
        EXPECT_EQ(reference.err, "tides.dia: cannot be written: File too large\n");
        {
            const CaseOutcome fast = run_case(tool_binaries[0], setup);
            ASSERT_FALSE(fast.timed_out || reference.timed_out) << "a run did not finish";
            EXPECT_TRUE(same_bytes(fast, reference)) << "the designs disagree; fast design's stderr: " << fast.err;
        }
    }
}

// The tidy outputs (--csv, --netcdf) that cannot be written. One that cannot be created at all (a
// missing folder, a directory in its place, a FIFO or a device for the NetCDF file) is found
// before the run starts: status 1, its line, nothing written, the earlier files as they were.
// One that fails during the run is named, and the other is finished all the same; a run that
// fails leaves neither under its final name, nor a temporary beside it. Through both executables.
struct TidyRow {
    std::string name;
    std::vector<Entry> changes;
    std::vector<std::string> args;
    int status;
    std::string err;
    enum class Tables { none, started, complete } tables;  // tides.out: absent, a prefix, whole
    std::map<std::string, std::string> kept;               // what the tidy files hold; a file not listed is absent
    std::vector<std::string> present = {};                 // files that must exist, their bytes not compared (NetCDF)
    bool in_read_only_folder = false;  // as nobody, in a folder it cannot change (the fixed outputs devices)
};

const char* const no_regular_file =
    ": cannot be written as NetCDF: it is no regular file (a NetCDF file is written at random places, not as a "
    "stream)\n";

TEST(OutputFailure, ATidyOutputThatCannotBeWrittenIsNamedAndTheOtherFinished) {
    constexpr int many = 2000;
    const Entry many_positions{"tides.in", Make::file, std::to_string(many) + "\n" + repeated("0.75 0.25\n", many)};
    const Entry bad_position{"tides.in", Make::file, "1\n1e 0.25\n"};
    const Entry earlier_csv{"out.csv", Make::file, "an earlier run's table\n"};
    const Entry earlier_nc{"x.nc", Make::file, "an earlier run's file\n"};
    // The CSV of the base case and of many positions, from runs that succeed.
    auto csv_of = [](std::vector<Entry> changes) {
        CaseSetup setup;
        setup.entries = with_changes(base_case, changes);
        setup.args = {"--csv", "out.csv"};
        setup.kept = {"out.csv"};
        return run_case(tool_binaries[1], setup).kept.at("out.csv");
    };
    const std::string csv = csv_of({});
    using Tables = TidyRow::Tables;
    const std::vector<TidyRow> rows = {
        // Found before the run starts.
        {"--netcdf in a missing folder",
         {earlier_csv},
         {"--csv", "out.csv", "--netcdf", "missing/x.nc"},
         1,
         "missing/x.nc: cannot be opened for writing: No such file or directory\n",
         Tables::none,
         {{"out.csv", earlier_csv.content}}},
        {"--csv in a missing folder",
         {earlier_nc},
         {"--csv", "missing/out.csv", "--netcdf", "x.nc"},
         1,
         "missing/out.csv: cannot be opened for writing: No such file or directory\n",
         Tables::none,
         {{"x.nc", earlier_nc.content}}},
        {"--csv a link into a missing folder",
         {{"out.csv", Make::symlink, "missing/real.csv"}},
         {"--csv", "out.csv"},
         1,
         "out.csv: cannot be opened for writing: No such file or directory\n",
         Tables::none,
         {}},
        {"--csv a directory",
         {{"out.csv", Make::directory, ""}},
         {"--csv", "out.csv"},
         1,
         "out.csv: cannot be opened for writing: Is a directory\n",
         Tables::none,
         {}},
        {"--netcdf a FIFO",
         {{"x.nc", Make::fifo, ""}},
         {"--netcdf", "x.nc"},
         1,
         std::string("x.nc") + no_regular_file,
         Tables::none,
         {}},
        {"--netcdf /dev/null",
         {},
         {"--netcdf", "/dev/null"},
         1,
         std::string("/dev/null") + no_regular_file,
         Tables::none,
         {}},
        // Failing during the run: the other output is finished.
        {"--csv on /dev/full, --netcdf finished",
         {},
         {"--csv", "/dev/full", "--netcdf", "x.nc"},
         1,
         "/dev/full: cannot be written: No space left on device\n",
         Tables::complete,
         {},
         {"x.nc"}},
        {"--csv on /dev/full after many positions",
         {many_positions},
         {"--csv", "/dev/full", "--netcdf", "x.nc"},
         1,
         "/dev/full: cannot be written: No space left on device\n",
         Tables::complete,
         {},
         {"x.nc"}},
        // A link is written through, its target created by renaming.
        {"--csv a link to a file not there yet",
         {{"out.csv", Make::symlink, "real.csv"}},
         {"--csv", "out.csv"},
         0,
         "",
         Tables::complete,
         {{"out.csv", csv}, {"real.csv", csv}}},
        {"--csv replacing an earlier file",
         {earlier_csv},
         {"--csv", "out.csv"},
         0,
         "",
         Tables::complete,
         {{"out.csv", csv}}},
        // A run that fails leaves no tidy file: the earlier ones are gone at its start.
        {"an input failure",
         {earlier_csv, earlier_nc, bad_position},
         {"--csv", "out.csv", "--netcdf", "x.nc"},
         1,
         "tides.in:2: expected a real number (longitude of position 1), found \"1e\"\n",
         Tables::started,
         {}},
        // A folder that takes no new file: its file written in place, emptied when the run fails.
        {"--csv in a folder that takes no new file",
         {{"out.csv", Make::shared, "an earlier run's table\n"}},
         {"--csv", "out.csv"},
         0,
         "",
         Tables::none,
         {{"out.csv", csv}},
         {},
         true},
        {"--csv in a folder that takes no new file, then an input failure",
         {{"out.csv", Make::shared, "an earlier run's table\n"}, bad_position},
         {"--csv", "out.csv"},
         1,
         "tides.in:2: expected a real number (longitude of position 1), found \"1e\"\n",
         Tables::none,
         {{"out.csv", ""}},
         {},
         true},
        {"--csv a file nobody may write",
         {{"out.csv", Make::read_only, "an earlier run's table\n"}},
         {"--csv", "out.csv"},
         1,
         "out.csv: cannot be opened for writing: Permission denied\n",
         Tables::none,
         {{"out.csv", "an earlier run's table\n"}},
         {},
         true},
        {"tides.out on /dev/full at its end",
         {earlier_csv, {"tides.out", Make::symlink, "/dev/full"}},
         {"--csv", "out.csv", "--netcdf", "x.nc"},
         1,
         "tides.out: cannot be written: No space left on device\n",
         Tables::none,
         {}},
        {"tides.out on /dev/full during the tables",
         {earlier_csv, many_positions, {"tides.out", Make::symlink, "/dev/full"}},
         {"--csv", "out.csv", "--netcdf", "x.nc"},
         1,
         "tides.out: cannot be written: No space left on device\n",
         Tables::none,
         {}},
    };
    for (const TidyRow& row : rows) {
        SCOPED_TRACE(row.name);
        CaseSetup setup;
        setup.entries = with_changes(base_case, row.changes);
        if (row.in_read_only_folder) {
            setup.entries =
                with_changes(setup.entries, {to_null("tides.out"), to_null("tides.dia"), to_null("diag.out")});
            setup.unprivileged = setup.read_only_dir = true;
        }
        setup.args = row.args;
        setup.kept = {"out.csv", "x.nc", "real.csv"};
        for (const std::string& binary : tool_binaries) {
            SCOPED_TRACE(binary);
            const CaseOutcome run = run_case(binary, setup);
            if (run.skipped) {
                std::cout << "[ SKIPPED ROW ] " << row.name << ": no user other than root can be taken\n";
                break;
            }
            ASSERT_FALSE(run.timed_out);
            EXPECT_EQ(run.status, row.status);
            EXPECT_EQ(run.err.substr(0, run.err.find(" position read, ") != std::string::npos
                                            ? run.err.find("tides_coastdata: ")
                                            : run.err.size()),
                      row.err);
            EXPECT_EQ(run.out.find(closing_lines) != std::string::npos, row.status == 0);
            const std::size_t positions =
                std::count(setup.entries[0].content.begin(), setup.entries[0].content.end(), '\n') - 1;
            const std::string whole =
                results_header + constituent_heading("M2") + repeated(data_line_of_base, positions);
            const Tables tables = !run.tides_out            ? Tables::none
                                  : *run.tides_out == whole ? Tables::complete
                                                            : Tables::started;
            EXPECT_TRUE(tables == row.tables)
                << "tides.out holds " << (run.tides_out ? run.tides_out->size() : 0) << " bytes";
            std::map<std::string, std::string> kept = run.kept;
            for (const std::string& name : row.present) EXPECT_EQ(kept.erase(name), 1u) << name;
            EXPECT_EQ(kept, row.kept);
            EXPECT_TRUE(run.temporaries.empty()) << run.temporaries.front();
        }
    }
}

// A NetCDF file on a full disk (a small tmpfs, mounted where the tests run as root): one line
// with the system's cause, nothing of the HDF5 library's error stack, status 1 (no crash at
// exit), the CSV finished, and nothing left on the full disk. The example's positions, repeated,
// give values that do not compress to nothing.
TEST(OutputFailure, ANetcdfFileOnAFullDiskSaysSoInOneLine) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    const std::filesystem::path examples = std::filesystem::path(TIDES_SOURCE_DIR) / "examples";
    const std::string list = read_file(examples / "tides.in");
    const std::string positions = list.substr(list.find('\n') + 1);
    constexpr int copies = 200;  // of the example's 17 positions
    const std::vector<Entry> example = {
        {"tides.in", Make::file, std::to_string(17 * copies) + "\n" + repeated(positions, copies)},
        {"coastdata.grd", Make::file, read_file(examples / "coastdata.grd")},
        {"coastdata.tdb", Make::file, read_file(examples / "coastdata.tdb")}};
    const ScratchDir disk_dir;
    const std::filesystem::path disk = disk_dir.path() / "disk";
    std::filesystem::create_directory(disk);
    struct Mounted {
        const std::filesystem::path& at;
        ~Mounted() { ::umount(at.c_str()); }
    };
    // 8 KiB take not even the file's definitions; 40 KiB take them and fail on the values.
    for (const char* size : {"size=8k", "size=40k"}) {
        SCOPED_TRACE(size);
        if (::mount("tidy-test", disk.c_str(), "tmpfs", 0, size) != 0) GTEST_SKIP() << "tmpfs cannot be mounted here";
        const Mounted mounted{disk};
        CaseSetup setup;
        setup.entries = example;
        setup.args = {"--csv", "out.csv", "--netcdf", (disk / "x.nc").string()};
        setup.kept = {"out.csv"};
        for (const std::string& binary : tool_binaries) {
            SCOPED_TRACE(binary);
            const CaseOutcome run = run_case(binary, setup);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, (disk / "x.nc").string() + ": cannot be written as NetCDF: No space left on device\n");
            ASSERT_EQ(run.kept.count("out.csv"), 1u);
            EXPECT_EQ(std::count(run.kept.at("out.csv").begin(), run.kept.at("out.csv").end(), '\n'), 17 * copies + 1);
            EXPECT_TRUE(std::filesystem::is_empty(disk));
        }
    }
}

}  // namespace
}  // namespace tides_test
