// The batched pipeline against the reference design, and what a stopped run leaves. The tool
// built with batches of two and three positions (tides_small_batches) must give every byte, the
// status and standard error of the reference executable on cases whose sizes fall on, before and
// after the edges of its batches, with positions outside the mesh, a block the index cannot keep
// (loaded the sequential way at its turn) and a node error in the middle of a batch. A run
// stopped by a file-size limit inside the tables, or killed at any instant, leaves outputs that
// are prefixes of what the complete run writes: never a hole, never a byte of another run.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/expected.h"
#include "support/fixtures.h"
#include "support/tool_case.h"

namespace tides_test {
namespace {

// A grid of n x n nodes, two elements per cell, `nhc` constituents of made-up values, and
// `positions` positions of which about one in ten lies outside the grid.
std::vector<Entry> grid_case(int n, int nhc, int positions, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::string grd = "grid\n" + std::to_string(2 * (n - 1) * (n - 1)) + " " + std::to_string(n * n) + "\n";
    auto node = [n](int i, int j) { return j * n + i + 1; };
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            grd += std::to_string(node(i, j)) + " " + std::to_string(0.1 * i) + " " + std::to_string(0.1 * j) + "\n";
        }
    }
    int e = 0;
    for (int j = 0; j + 1 < n; ++j) {
        for (int i = 0; i + 1 < n; ++i) {
            grd += std::to_string(++e) + " 0 " + std::to_string(node(i, j)) + " " + std::to_string(node(i + 1, j)) +
                   " " + std::to_string(node(i + 1, j + 1)) + "\n";
            grd += std::to_string(++e) + " 0 " + std::to_string(node(i, j)) + " " + std::to_string(node(i + 1, j + 1)) +
                   " " + std::to_string(node(i, j + 1)) + "\n";
        }
    }
    std::vector<std::string> names;
    for (int k = 0; k < nhc; ++k) names.push_back("C" + std::to_string(k + 1));
    std::vector<NodeBlock> blocks;
    auto pairs = [&] {
        std::string text;
        for (int k = 0; k < nhc; ++k)
            text += std::to_string(unit(rng)) + " " + std::to_string(360.0f * unit(rng)) + " ";
        return text;
    };
    for (int m = 0; m < n * n; ++m) blocks.push_back({pairs(), pairs(), pairs()});
    const float side = 0.1f * static_cast<float>(n - 1);
    std::string in = std::to_string(positions) + "\n";
    for (int p = 0; p < positions; ++p) {
        const bool outside = p % 10 == 7;
        const float x = outside ? side + 0.5f * unit(rng) : side * unit(rng);
        in += std::to_string(x) + " " + std::to_string(side * unit(rng)) + "\n";
    }
    return {{"tides.in", Make::file, in},
            {"coastdata.grd", Make::file, grd},
            {"coastdata.tdb", Make::file, database(names, blocks)}};
}

CaseSetup setup_of(std::vector<Entry> entries) {
    CaseSetup setup;
    setup.entries = std::move(entries);
    return setup;
}

TEST(Pipeline, SmallBatchesGiveTheReferenceBytesAcrossEveryBatchEdge) {
    struct Case {
        std::string name;
        std::vector<Entry> entries;
    };
    std::vector<Case> cases;
    for (int positions : {1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 40}) {
        cases.push_back({std::to_string(positions) + " positions", grid_case(4, 2, positions, 7u + positions)});
    }
    // The block of node 5 runs over four lines: every position that needs it is loaded from the
    // start of the file at its turn, the others from the index.
    std::vector<Entry> irregular = grid_case(4, 2, 23, 3);
    irregular[2].content = edited(irregular[2].content, "\n5 ", "\n5\n");
    cases.push_back({"a block over four lines", irregular});
    // Node 9's block claims to be node 10: the run ends at the first position that loads it.
    std::vector<Entry> wrong = grid_case(4, 3, 31, 5);
    wrong[2].content = edited(wrong[2].content, "\n9 ", "\n10 ");
    cases.push_back({"a node error inside a batch", wrong});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CaseOutcome small = run_case(TIDES_SMALL_BATCHES_BINARY, setup_of(c.entries));
        const CaseOutcome reference = run_case(TIDES_REFERENCE_BINARY, setup_of(c.entries));
        ASSERT_FALSE(small.timed_out || reference.timed_out);
        EXPECT_TRUE(same_bytes(small, reference)) << "small batches: status " << small.status << ", " << small.err;
    }
}

bool is_prefix(const std::string& part, const std::string& whole) {
    return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
}

// A file-size limit is met by every output alike; the case makes tides.out far longer than
// tides.dia, so that limits between them stop the run inside the tables.
TEST(Pipeline, AFileSizeLimitInsideTheTablesLeavesAPrefix) {
    const std::vector<Entry> entries = grid_case(5, 4, 60, 11);
    const CaseOutcome complete = run_case(TIDES_BINARY, setup_of(entries));
    ASSERT_EQ(complete.status, 0);
    ASSERT_TRUE(complete.tides_out && complete.tides_dia);
    const std::int64_t dia = static_cast<std::int64_t>(complete.tides_dia->size());
    const std::int64_t out = static_cast<std::int64_t>(complete.tides_out->size());
    ASSERT_LT(dia + 2000, out);
    for (const std::string& binary : {std::string(TIDES_BINARY), std::string(TIDES_SMALL_BATCHES_BINARY)}) {
        for (std::int64_t limit : {dia + 1, (dia + out) / 2, out - 101, out - 1}) {
            SCOPED_TRACE(binary + ", limit " + std::to_string(limit));
            CaseSetup setup = setup_of(entries);
            setup.file_size_limit = limit;
            const CaseOutcome stopped = run_case(binary, setup);
            EXPECT_EQ(stopped.status, 1);
            EXPECT_EQ(stopped.err, "tides.out: cannot be written: File too large\n");
            ASSERT_TRUE(stopped.tides_out);
            EXPECT_EQ(*stopped.tides_out, complete.tides_out->substr(0, static_cast<std::size_t>(limit)));
            EXPECT_EQ(stopped.tides_dia, complete.tides_dia);
            EXPECT_EQ(stopped.out, complete.out.substr(0, complete.out.size() - closing_lines.size()));
        }
    }
}

// Killed at instants spread over a run: whatever the instant, every output is a prefix of the
// complete run's, though an earlier, longer run left other bytes under the same names.
TEST(Pipeline, AKilledRunLeavesPrefixesWhateverTheInstant) {
    ScratchDir dir;
    for (const Entry& entry : grid_case(30, 11, 6000, 13)) dir.write(entry.name, entry.content);
    auto start = [&] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(dir.path().c_str()) != 0 || !::freopen("/dev/null", "w", stdout)) ::_exit(127);
            ::execl(TIDES_BINARY, TIDES_BINARY, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    };
    auto wait_for = [](pid_t pid) {
        int raw = 0;
        ::waitpid(pid, &raw, 0);
        return raw;
    };
    const std::string earlier(30'000'000, 'x');
    dir.write("tides.out", earlier);
    const auto begun = std::chrono::steady_clock::now();
    const int raw = wait_for(start());
    const auto took = std::chrono::steady_clock::now() - begun;
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
    const std::string out = dir.read("tides.out"), dia = dir.read("tides.dia");
    for (int step = 1; step <= 8; ++step) {
        SCOPED_TRACE("killed at " + std::to_string(step) + "/9 of a run");
        dir.write("tides.out", earlier);
        const pid_t pid = start();
        std::this_thread::sleep_for(took * step / 9);
        ::kill(pid, SIGKILL);
        wait_for(pid);
        // A run killed before it replaced tides.out leaves the earlier file whole; one killed
        // between letting the earlier file go and creating the new one leaves no file at all.
        if (std::filesystem::exists(dir.path() / "tides.out")) {
            const std::string left = dir.read("tides.out");
            EXPECT_TRUE(is_prefix(left, out) || left == earlier) << left.size() << " bytes left";
        }
        if (std::filesystem::exists(dir.path() / "tides.dia")) {
            EXPECT_TRUE(is_prefix(dir.read("tides.dia"), dia));
        }
    }
}

}  // namespace
}  // namespace tides_test
