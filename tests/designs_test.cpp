// The two designs in process, on the same fixtures: each design's locator, table reading and
// database run the steps of a run without its messages (pipeline/positions.h), and every element
// choice and every interpolated harmonic is compared bit for bit, with the constituents of the
// last load and the position and node of a node error. The fixtures are the worked square,
// seeded jittered grids whose databases mix blank-separated blocks with commas, tabs and D
// exponents, with positions inside, on edges, outside and far away, and the grids of irregular
// blocks, node errors and early ends that the model's test takes too (support/grid_case.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pipeline/designs.h"
#include "support/design_steps.h"
#include "support/fixtures.h"
#include "support/grid_case.h"
#include "support/run_tool.h"

namespace tides {
namespace {

using tides_test::GridOptions;
using tides_test::ScratchDir;
using tides_test::write_grid_case;

void expect_same(const Outcome& fast, const Outcome& reference) {
    EXPECT_TRUE(fast.choices_kept_apart.empty())
        << "first position whose kept choice differs: " << fast.choices_kept_apart[0];
    EXPECT_TRUE(reference.choices_kept_apart.empty());
    ASSERT_EQ(fast.by_constituent.size(), fast.rows.size());
    ASSERT_EQ(reference.by_constituent.size(), reference.rows.size());
    EXPECT_EQ(differing_harmonics(fast.rows, fast.by_constituent, fast.rows.size()), 0) << "one constituent at a time";
    ASSERT_EQ(fast.choices.size(), reference.choices.size());
    for (std::size_t i = 0; i < fast.choices.size(); ++i) {
        EXPECT_TRUE(same_choice(fast.choices[i], reference.choices[i]))
            << "choice of position " << i + 1 << ": element " << fast.choices[i].nne << " / "
            << reference.choices[i].nne;
    }
    EXPECT_EQ(fast.node_error_at, reference.node_error_at);
    EXPECT_EQ(fast.node_error.sought, reference.node_error.sought);
    EXPECT_EQ(fast.node_error.found, reference.node_error.found);
    EXPECT_EQ(fast.failure_at, reference.failure_at);
    EXPECT_EQ(fast.failure, reference.failure);
    EXPECT_EQ(fast.nhc, reference.nhc);
    EXPECT_EQ(fast.names, reference.names);
    ASSERT_EQ(fast.rows.size(), reference.rows.size());
    EXPECT_EQ(differing_harmonics(fast.rows, reference.rows, fast.rows.size()), 0) << "harmonics that differ";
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

TEST(Designs, IrregularBlocksGiveWhatTheSequentialLoaderGives) {
    for (const tides_test::GridCase& c : tides_test::irregular_block_cases()) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        write_grid_case(dir, c.n, c.positions, c.seed, c.options);
        const Outcome fast = run_design<FastDesign>(dir);
        const Outcome reference = run_design<ReferenceDesign>(dir);
        expect_same(fast, reference);
        const bool completes = !reference.node_error_at && !reference.failure_at;
        EXPECT_EQ(completes, c.fails_after < 0) << reference.failure;
        if (!completes) {
            EXPECT_GT(reference.failure_at.value_or(reference.node_error_at.value_or(0)), c.fails_after);
            EXPECT_EQ(reference.failure_at.has_value(), c.options.wrong_node == 0);
        }
    }
}

}  // namespace
}  // namespace tides
