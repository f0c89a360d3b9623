// The two designs in process, on the same fixtures: each design's locator, table reading and
// database run the steps of a run without its messages (driver/positions.h), and every element
// choice and every interpolated harmonic is compared bit for bit, with the constituents of the
// last load and the position and node of a node error. The fixtures are the worked square and
// seeded jittered grids whose databases mix blank-separated blocks with commas, tabs and D
// exponents, and positions inside, on edges, outside and far away.
#include <gtest/gtest.h>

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

// A jittered grid of n x n nodes, two counter-clockwise elements per cell, a database of three
// constituents whose blocks are written in several free forms, and positions all over.
void write_grid_case(const ScratchDir& dir, int n, int positions, std::uint32_t seed, int wrong_node = 0) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f), unit(0.0f, 1.0f);
    std::string grd = "grid\n" + std::to_string(2 * (n - 1) * (n - 1)) + " " + std::to_string(n * n) + "\n";
    auto node = [n](int i, int j) { return j * n + i + 1; };
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const float x = -70.0f + 0.01f * (static_cast<float>(i) + (i > 0 && i < n - 1 ? jitter(rng) : 0.0f));
            const float y = 40.0f + 0.01f * (static_cast<float>(j) + (j > 0 && j < n - 1 ? jitter(rng) : 0.0f));
            grd += std::to_string(node(i, j)) + " " + std::to_string(x) + " " + std::to_string(y) + "\n";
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
                record += (record.empty() ? "" : separator) + (m % 13 == 0 ? amp + "D0" : amp) + separator + pha;
            }
            tdb += record + "\n";
        }
    }
    std::string in = std::to_string(positions) + "\n";
    for (int p = 0; p < positions; ++p) {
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
        write_grid_case(dir, c.n, c.positions, c.seed, c.wrong_node);
        const Outcome fast = run_design<FastDesign>(dir);
        const Outcome reference = run_design<ReferenceDesign>(dir);
        expect_same(fast, reference);
        EXPECT_EQ(fast.node_error_at.has_value(), c.wrong_node != 0);
        if (c.wrong_node == 0) EXPECT_EQ(fast.rows.size(), static_cast<std::size_t>(c.positions) * 3);
    }
}

}  // namespace
}  // namespace tides
