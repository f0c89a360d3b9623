// The model against the reference design's steps (support/design_steps.h) on seeded grids whose
// databases hold irregular blocks, a wrong node number or an early end (support/grid_case.h, the
// cases the designs' test takes too), with positions inside, on rows of nodes, outside and far
// away: the same element choices and the same harmonics bit for bit, or the same failure at the
// same position (the positions before it go through, the call that takes it fails with the run's
// diagnostic). A database header that does not read fails the opening with the run's diagnostic;
// a position no element can serve fails in its turn among the others; a call longer than a
// slice, from two threads at once, gives every position the bits it gets alone; a stopped call
// ends at a slice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "failures/file_failure.h"
#include "model/model.h"
#include "support/design_steps.h"
#include "support/fixtures.h"
#include "support/grid_case.h"
#include "support/run_tool.h"

namespace tides {
namespace {

using tides_test::GridOptions;
using tides_test::ScratchDir;
using tides_test::write_grid_case;

std::unique_ptr<Model> open_model() { return std::make_unique<Model>("coastdata.grd", "coastdata.tdb", 4); }

struct Call {
    std::vector<ElementChoice> choices;
    std::vector<Harmonic> rows;
    std::string failure;  // the diagnostic, "node error sought/found", "unserved j" or empty
};

Call call(const Model& model, const std::vector<float>& x, const std::vector<float>& y, std::size_t n) {
    Call c;
    c.choices.resize(n);
    c.rows.resize(n * static_cast<std::size_t>(model.nhc()));
    try {
        model.constants(x.data(), y.data(), n, c.choices.data(), c.rows.data(), 4);
    } catch (const NodeError& error) {
        c.failure = "node error " + std::to_string(error.sought) + "/" + std::to_string(error.found);
    } catch (const FileFailure& failure) {
        c.failure = failure.what();
    } catch (const UnservedPosition& unserved) {
        c.failure = "unserved " + std::to_string(unserved.at);
    }
    return c;
}

std::string expected_failure(const Outcome& reference) {
    if (reference.node_error_at) {
        return "node error " + std::to_string(reference.node_error.sought) + "/" +
               std::to_string(reference.node_error.found);
    }
    return reference.failure;
}

TEST(Model, GivesTheReferenceRunsChoicesHarmonicsAndFailures) {
    GridOptions wrong_node;
    wrong_node.wrong_node = 150;
    std::vector<tides_test::GridCase> cases = {{"regular blocks", 30, 2, {}, -1},
                                               {"a wrong node number", 20, 4, wrong_node, 0}};
    for (tides_test::GridCase& c : tides_test::irregular_block_cases()) cases.push_back(std::move(c));
    for (const tides_test::GridCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        write_grid_case(dir, c.n, c.positions, c.seed, c.options);
        const Outcome reference = run_design<ReferenceDesign>(dir);
        const InDirectory in(dir);
        const std::unique_ptr<Model> model = open_model();
        const PointList& points = reference.points;
        const std::vector<float> x(points.xout.begin() + 1, points.xout.end());
        const std::vector<float> y(points.yout.begin() + 1, points.yout.end());
        const std::size_t nout = static_cast<std::size_t>(points.nout);
        ASSERT_EQ(x.size(), nout);
        const Call whole = call(*model, x, y, nout);
        EXPECT_EQ(whole.failure, expected_failure(reference));
        EXPECT_EQ(whole.failure.empty(), c.fails_after < 0) << whole.failure;
        for (std::size_t j = 0; j < nout; ++j) {
            ASSERT_TRUE(same_choice(whole.choices[j], reference.choices[j])) << "choice of position " << j + 1;
        }
        if (whole.failure.empty()) {
            EXPECT_EQ(model->nhc(), reference.nhc);
            EXPECT_EQ(differing_harmonics(whole.rows, reference.rows, reference.rows.size()), 0);
            continue;
        }
        const std::size_t at =
            static_cast<std::size_t>(reference.failure_at.value_or(reference.node_error_at.value_or(0)));
        ASSERT_GT(at, 0u);
        EXPECT_EQ(call(*model, x, y, at - 1).failure, "") << "the positions before the failing one";
        EXPECT_EQ(call(*model, x, y, at).failure, whole.failure);
    }
}

// A header that does not read fails the opening with the diagnostic a run gives at its first
// position; so does a database that is no regular file.
TEST(Model, ADatabaseHeaderThatDoesNotReadFailsTheOpening) {
    const std::string tdb = "1\n" + tides_test::constituent_line("M2") + "4\n";
    const struct {
        const char* what;
        std::string tdb;  // empty: a directory
    } cases[] = {
        {"a constituent count that is no number", "x" + tdb.substr(1)},
        {"a constituent line that does not read", "1\n     0.1405189025E-03  1.00x0000   0.00000000  M2        \n4\n"},
        {"the file ends in the header", "2\n" + tides_test::constituent_line("M2")},
        {"a directory", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        write_grid_case(dir, 7, 20, 3);
        std::filesystem::remove(dir.path() / "coastdata.tdb");
        if (c.tdb.empty()) {
            std::filesystem::create_directory(dir.path() / "coastdata.tdb");
        } else {
            dir.write("coastdata.tdb", c.tdb);
        }
        const Outcome reference = run_design<ReferenceDesign>(dir);
        ASSERT_EQ(reference.failure_at, 1);
        const InDirectory in(dir);
        try {
            open_model();
            ADD_FAILURE() << "opened";
        } catch (const FileFailure& failure) {
            EXPECT_EQ(std::string(failure.what()), reference.failure);
        }
    }
}

TEST(Model, AnUnservedPositionFailsInItsTurn) {
    ScratchDir dir;
    GridOptions options;
    options.wrong_node = 150;  // the node error comes at some position
    write_grid_case(dir, 20, 400, 4, options);
    const Outcome reference = run_design<ReferenceDesign>(dir);
    ASSERT_TRUE(reference.node_error_at.has_value());
    const InDirectory in(dir);
    const std::unique_ptr<Model> model = open_model();
    const std::size_t failing = static_cast<std::size_t>(*reference.node_error_at - 1);
    for (std::size_t unserved : {std::size_t{0}, failing, failing + 1}) {
        std::vector<float> x(reference.points.xout.begin() + 1, reference.points.xout.end());
        std::vector<float> y(reference.points.yout.begin() + 1, reference.points.yout.end());
        x.insert(x.begin() + static_cast<std::ptrdiff_t>(unserved), 3.0e38f);
        y.insert(y.begin() + static_cast<std::ptrdiff_t>(unserved), 3.0e38f);
        const Call c = call(*model, x, y, x.size());
        EXPECT_EQ(c.failure, unserved <= failing ? "unserved " + std::to_string(unserved) : expected_failure(reference))
            << "unserved at " << unserved;
    }
}

TEST(Model, ManySlicesFromTwoThreadsGiveEveryPositionItsOwnBits) {
    constexpr int n = 12;
    ScratchDir dir;
    // The last block irregular: its positions are replayed.
    write_grid_case(dir, n, 300, 7, tides_test::irregular_blocks({n * n}, n * n - n - 1, 40));
    const Outcome reference = run_design<ReferenceDesign>(dir);
    ASSERT_TRUE(reference.failure.empty() && !reference.node_error_at);
    const InDirectory in(dir);
    const std::unique_ptr<Model> model = open_model();
    const std::size_t nout = static_cast<std::size_t>(reference.points.nout),
                      nhc = static_cast<std::size_t>(model->nhc());
    const std::size_t count = Model::slice * 3 / 2;
    std::vector<float> x(count), y(count);
    std::vector<Harmonic> expected(count * nhc);
    for (std::size_t j = 0; j < count; ++j) {
        x[j] = reference.points.xout[j % nout + 1];
        y[j] = reference.points.yout[j % nout + 1];
        std::copy_n(reference.rows.data() + (j % nout) * nhc, nhc, expected.data() + j * nhc);
    }
    Call calls[2];
    std::thread other([&] { calls[1] = call(*model, x, y, count); });
    calls[0] = call(*model, x, y, count);
    other.join();
    for (const Call& c : calls) {
        ASSERT_EQ(c.failure, "");
        EXPECT_EQ(differing_harmonics(c.rows, expected, expected.size()), 0);
    }

    // Stopped when asked the second time: after the first slice, before the second.
    int asked = 0;
    std::vector<ElementChoice> choices(count);
    std::vector<Harmonic> rows(count * nhc);
    EXPECT_THROW(
        model->constants(x.data(), y.data(), count, choices.data(), rows.data(), 2, [&] { return ++asked == 2; }),
        ConstantsStopped);
    EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace tides
