// The two designs in process, on the same fixtures: each design's locator, table reading and
// database run the steps of a run without its messages (driver/positions.h), and every element
// choice and every interpolated harmonic is compared bit for bit, with the constituents of the
// last load and the position and node of a node error. The fixtures are the worked square and
// seeded jittered grids whose databases mix blank-separated blocks with commas, tabs and D
// exponents, and positions inside, on edges, outside and far away.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "driver/designs.h"
#include "support/design_steps.h"
#include "input/mesh.h"
#include "input/point_list.h"
#include "records/file_failure.h"
#include "records/record_input.h"
#include "records/text_output.h"
#include "support/fixtures.h"
#include "support/run_tool.h"

namespace tides {
namespace {

using tides_test::ScratchDir;

bool same_float(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

void expect_same(const Outcome& fast, const Outcome& reference) {
    EXPECT_TRUE(fast.choices_kept_apart.empty()) << "first position whose kept choice differs: " << fast.choices_kept_apart[0];
    EXPECT_TRUE(reference.choices_kept_apart.empty());
    ASSERT_EQ(fast.by_constituent.size(), fast.rows.size());
    ASSERT_EQ(reference.by_constituent.size(), reference.rows.size());
    for (std::size_t r = 0; r < fast.rows.size(); ++r) {
        for (std::size_t q = 0; q < quantity_count; ++q) {
            EXPECT_TRUE(same_float(fast.rows[r].quantities[q].amp, fast.by_constituent[r].quantities[q].amp) &&
                        same_float(fast.rows[r].quantities[q].pha, fast.by_constituent[r].quantities[q].pha))
                << "entry " << r << " one constituent at a time";
        }
    }
    ASSERT_EQ(fast.choices.size(), reference.choices.size());
    for (std::size_t i = 0; i < fast.choices.size(); ++i) {
        const ElementChoice &a = fast.choices[i], &b = reference.choices[i];
        EXPECT_TRUE(a.nne == b.nne && a.n1 == b.n1 && a.n2 == b.n2 && a.n3 == b.n3 && same_float(a.area, b.area) &&
                    same_float(a.aemin, b.aemin))
            << "choice of position " << i + 1 << ": element " << a.nne << " / " << b.nne;
    }
    EXPECT_EQ(fast.node_error_at, reference.node_error_at);
    EXPECT_EQ(fast.node_error.sought, reference.node_error.sought);
    EXPECT_EQ(fast.node_error.found, reference.node_error.found);
    EXPECT_EQ(fast.failure_at, reference.failure_at);
    EXPECT_EQ(fast.failure, reference.failure);
    EXPECT_EQ(fast.nhc, reference.nhc);
    EXPECT_EQ(fast.names, reference.names);
    ASSERT_EQ(fast.rows.size(), reference.rows.size());
    int differing = 0;
    for (std::size_t r = 0; r < fast.rows.size(); ++r) {
        for (std::size_t q = 0; q < quantity_count; ++q) {
            const AmplitudePhase &a = fast.rows[r].quantities[q], &b = reference.rows[r].quantities[q];
            if (!same_float(a.amp, b.amp) || !same_float(a.pha, b.pha)) ++differing;
        }
    }
    EXPECT_EQ(differing, 0) << "harmonics that differ";
}

// What a grid case's database and positions hold besides the regular: a block carrying another
// node's number, blocks whose first record runs over two lines (legal where the block is loaded,
// the rest of a pass that passes over one is a line behind), a file that ends after the first
// line of a block, and a first group of positions in the cell whose lowest node is `first_cell`.
struct GridOptions {
    int wrong_node = 0;
    std::vector<int> irregular;
    int ends_in = 0;
    int first_cell = 0;
    int first_positions = 0;
};

// A jittered grid of n x n nodes, two counter-clockwise elements per cell, a database of three
// constituents whose blocks are written in several free forms, and positions all over.
void write_grid_case(const ScratchDir& dir, int n, int positions, std::uint32_t seed, const GridOptions& options = {}) {
    const int wrong_node = options.wrong_node;
    std::vector<float> xs(static_cast<std::size_t>(n * n) + 1), ys(xs.size());
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f), unit(0.0f, 1.0f);
    std::string grd = "grid\n" + std::to_string(2 * (n - 1) * (n - 1)) + " " + std::to_string(n * n) + "\n";
    auto node = [n](int i, int j) { return j * n + i + 1; };
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const float x = -70.0f + 0.01f * (static_cast<float>(i) + (i > 0 && i < n - 1 ? jitter(rng) : 0.0f));
            const float y = 40.0f + 0.01f * (static_cast<float>(j) + (j > 0 && j < n - 1 ? jitter(rng) : 0.0f));
            grd += std::to_string(node(i, j)) + " " + std::to_string(x) + " " + std::to_string(y) + "\n";
            xs[static_cast<std::size_t>(node(i, j))] = x;
            ys[static_cast<std::size_t>(node(i, j))] = y;
        }
    }
    int e = 0;
    for (int j = 0; j + 1 < n; ++j) {
        for (int i = 0; i + 1 < n; ++i) {
            const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
            grd += std::to_string(++e) + " 3 " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + "\n";
            grd += std::to_string(++e) + " 3 " + std::to_string(a) + " " + std::to_string(c) + " " + std::to_string(d) + "\n";
        }
    }
    std::string tdb = "3\n" + tides_test::constituent_line("M2") + tides_test::constituent_line("S2") +
                      tides_test::constituent_line("K1") + std::to_string(n * n) + "\n";
    for (int m = 1; m <= n * n; ++m) {
        const char* separator = m % 7 == 0 ? ", " : m % 11 == 0 ? "\t" : " ";
        for (int q = 0; q < 3; ++q) {
            std::string record = q == 0 ? std::to_string(m == wrong_node ? m + 1 : m) : "";
            for (int k = 0; k < 3; ++k) {
                const std::string amp = std::to_string(unit(rng));
                const std::string pha = std::to_string(720.0f * unit(rng) - 180.0f);
                const bool split = q == 0 && k == 0 &&
                                   std::find(options.irregular.begin(), options.irregular.end(), m) != options.irregular.end();
                record += (record.empty() ? "" : separator) + (m % 13 == 0 ? amp + "D0" : amp) + (split ? "\n" : separator) + pha;
            }
            tdb += record + "\n";
            if (m == options.ends_in) break;
        }
        if (m == options.ends_in) break;
    }
    std::string in = std::to_string(positions) + "\n";
    for (int p = 0; p < options.first_positions; ++p) {
        // The centroid of one of the two elements of the cell, whose nodes are a, a + 1,
        // a + n + 1 and a + n.
        const int a = options.first_cell, c = a + n + 1, other = p % 2 == 0 ? a + 1 : a + n;
        const std::size_t at[3] = {static_cast<std::size_t>(a), static_cast<std::size_t>(other), static_cast<std::size_t>(c)};
        const float x = (xs[at[0]] + xs[at[1]] + xs[at[2]]) / 3.0f, y = (ys[at[0]] + ys[at[1]] + ys[at[2]]) / 3.0f;
        in += std::to_string(x) + " " + std::to_string(y) + "\n";
    }
    for (int p = options.first_positions; p < positions; ++p) {
        float x = -70.0f + 0.01f * static_cast<float>(n - 1) * (1.4f * unit(rng) - 0.2f);
        float y = 40.0f + 0.01f * static_cast<float>(n - 1) * (1.4f * unit(rng) - 0.2f);
        if (p % 17 == 0) x += 360.0f;  // far outside
        if (p % 19 == 0) y = 40.0f + 0.01f * static_cast<float>(p % n);  // on a row of nodes
        in += std::to_string(x) + " " + std::to_string(y) + "\n";
    }
    dir.write("coastdata.grd", grd);
    dir.write("coastdata.tdb", tdb);
    dir.write("tides.in", in);
}

TEST(Designs, TheWorkedSquareGivesTheSameHarmonicsInBoth) {
    ScratchDir dir;
    dir.write("tides.in", "2\n0.0 0.0\n0.0 1.0\n");
    dir.write("coastdata.grd", tides_test::square_mesh);
    dir.write("coastdata.tdb",
              tides_test::database({"M2", "K1"}, {{"0.5 0.0 0.25 90.0", "0.1 45.0 0.2 270.0", "0.0 0.0 1.5 180.0"},
                                                  {"9 10 9 10", "9 10 9 10", "9 10 9 10"},
                                                  {"9 10 9 10", "9 10 9 10", "9 10 9 10"},
                                                  {"1.25 270.0 2.0 0.0", "0.3 90.0 0.0 33.0", "0.05 0 0.4 45"}}));
    const Outcome fast = run_design<FastDesign>(dir);
    const Outcome reference = run_design<ReferenceDesign>(dir);
    expect_same(fast, reference);
    ASSERT_EQ(fast.nhc, 2);
    // Position 2 sits on node 4: K1 (constituent 2) east velocity has amplitude 0 and phase 0.
    const Harmonic& k1_at_2 = fast.rows[1 * 2 + 1];
    EXPECT_EQ(k1_at_2.quantities[0].amp, 2.0f);
    EXPECT_EQ(k1_at_2.quantities[1].amp, 0.0f);
    EXPECT_EQ(k1_at_2.quantities[1].pha, 0.0f);
    EXPECT_FLOAT_EQ(k1_at_2.quantities[2].pha, 45.0f);
}

TEST(Designs, SeededGridsGiveTheSameChoicesAndHarmonicsInBoth) {
    struct Case {
        int n, positions;
        std::uint32_t seed;
        int wrong_node;
    };
    const Case cases[] = {{12, 300, 1, 0}, {30, 1500, 2, 0}, {7, 60, 3, 0}, {20, 400, 4, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE("grid " + std::to_string(c.n) + ", seed " + std::to_string(c.seed));
        ScratchDir dir;
        GridOptions options;
        options.wrong_node = c.wrong_node;
        write_grid_case(dir, c.n, c.positions, c.seed, options);
        const Outcome fast = run_design<FastDesign>(dir);
        const Outcome reference = run_design<ReferenceDesign>(dir);
        expect_same(fast, reference);
        EXPECT_EQ(fast.node_error_at.has_value(), c.wrong_node != 0);
        if (c.wrong_node == 0) {
            EXPECT_EQ(fast.rows.size(), static_cast<std::size_t>(c.positions) * 3);
        }
    }
}

}  // namespace
}  // namespace tides

namespace tides {
namespace {

// Blocks whose first record runs over two lines, at the start, in the middle and at the end of
// the database, with a node error and the end of the file inside and after them: the fast
// design replays the sequential loader's reads for the positions that need them, so both
// designs give the same harmonics, or fail at the same position with the same diagnostic.
TEST(Designs, IrregularBlocksGiveWhatTheSequentialLoaderGives) {
    constexpr int n = 12;
    const int middle = 5 * n + 6, last = n * n;
    // Irregular blocks, then the first positions in the cell of `first_cell`.
    auto irregular = [](std::vector<int> blocks, int first_cell, int first_positions, int wrong_node = 0, int ends_in = 0) {
        GridOptions options;
        options.irregular = std::move(blocks);
        options.first_cell = first_cell;
        options.first_positions = first_positions;
        options.wrong_node = wrong_node;
        options.ends_in = ends_in;
        return options;
    };
    struct Case {
        const char* what;
        GridOptions options;
        int fails_after;  // the positions that complete before the failing one; -1 when none fails
    };
    const Case cases[] = {
        {"the first block", irregular({1}, 1, 40), 40},
        {"a block in the middle", irregular({middle}, middle, 40), 40},
        {"the last block", irregular({last}, last - n - 1, 40), -1},
        {"the last two rows of blocks", irregular({last - n - 1, last - n, last - 1, last}, last - n - 1, 40), 0},
        {"a node error after the irregular block",
         irregular({middle}, middle, 10, middle + n), 1},
        {"the file ends inside the irregular block",
         irregular({middle}, middle, 10, 0, middle), 0},
        {"the file ends after the irregular block",
         irregular({middle}, middle, 10, 0, middle + n + 1), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        write_grid_case(dir, n, 400, 7, c.options);
        const Outcome fast = run_design<FastDesign>(dir);
        const Outcome reference = run_design<ReferenceDesign>(dir);
        expect_same(fast, reference);
        const bool completes = !reference.node_error_at && !reference.failure_at;
        EXPECT_EQ(completes, c.fails_after < 0) << reference.failure;
        if (!completes) {
            // The positions that read the irregular block themselves complete first.
            EXPECT_GT(reference.failure_at.value_or(reference.node_error_at.value_or(0)), c.fails_after);
            EXPECT_EQ(reference.failure_at.has_value(), c.options.wrong_node == 0);
        }
    }
}

}  // namespace
}  // namespace tides
