// The model against the reference design's steps (support/design_steps.h) on seeded grids whose
// databases hold irregular blocks, a wrong node number or an early end, with positions inside,
// on rows of nodes, outside and far away: the same element choices and the same harmonics bit
// for bit, or the same failure at the same position (the positions before it go through, the
// call that takes it fails with the run's diagnostic). A position no element can serve fails in
// its turn among the others; a call longer than a slice, from two threads at once, gives every
// position the bits it gets alone; a stopped call ends at a slice.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pipeline/designs.h"
#include "model/model.h"
#include "failures/file_failure.h"
#include "support/design_steps.h"
#include "support/grid_case.h"
#include "support/run_tool.h"

namespace tides {
namespace {

using tides_test::GridOptions;
using tides_test::ScratchDir;
using tides_test::write_grid_case;

bool same_float(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// The working directory of a test for its scope: the model is opened and called by the names a
// run uses (it reads the database again by its name for irregular blocks), so its diagnostics
// name the files alike.
class InDirectory {
public:
    explicit InDirectory(const ScratchDir& dir) : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir.path());
    }
    ~InDirectory() { std::filesystem::current_path(before_); }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    std::filesystem::path before_;
};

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
        return "node error " + std::to_string(reference.node_error.sought) + "/" + std::to_string(reference.node_error.found);
    }
    return reference.failure;
}

int differing_rows(const std::vector<Harmonic>& a, const std::vector<Harmonic>& b, std::size_t count) {
    int differing = 0;
    for (std::size_t r = 0; r < count; ++r) {
        for (std::size_t q = 0; q < quantity_count; ++q) {
            const AmplitudePhase &u = a[r].quantities[q], &v = b[r].quantities[q];
            if (!same_float(u.amp, v.amp) || !same_float(u.pha, v.pha)) ++differing;
        }
    }
    return differing;
}

TEST(Model, GivesTheReferenceRunsChoicesHarmonicsAndFailures) {
    constexpr int n = 12;
    const int middle = 5 * n + 6, last = n * n;
    auto options = [](std::vector<int> irregular, int first_cell, int first_positions, int wrong_node = 0,
                      int ends_in = 0) {
        GridOptions o;
        o.irregular = std::move(irregular);
        o.first_cell = first_cell;
        o.first_positions = first_positions;
        o.wrong_node = wrong_node;
        o.ends_in = ends_in;
        return o;
    };
    struct Case {
        const char* what;
        int n;
        std::uint32_t seed;
        GridOptions options;
        bool completes;
    };
    const Case cases[] = {
        {"regular blocks", 30, 2, {}, true},
        {"a wrong node number", 20, 4, options({}, 0, 0, 150), false},
        {"the first block irregular", n, 7, options({1}, 1, 40), false},
        {"a block in the middle irregular", n, 7, options({middle}, middle, 40), false},
        {"the last block irregular", n, 7, options({last}, last - n - 1, 40), true},
        {"the last two rows of blocks irregular", n, 7,
         options({last - n - 1, last - n, last - 1, last}, last - n - 1, 40), false},
        {"a node error after the irregular block", n, 7, options({middle}, middle, 10, middle + n), false},
        {"the file ends inside the irregular block", n, 7, options({middle}, middle, 10, 0, middle), false},
        {"the file ends before the last block", n, 7, options({}, 0, 0, 0, last - 3), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        write_grid_case(dir, c.n, 400, c.seed, c.options);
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
        EXPECT_EQ(whole.failure.empty(), c.completes) << whole.failure;
        for (std::size_t j = 0; j < nout; ++j) {
            const ElementChoice &a = whole.choices[j], &b = reference.choices[j];
            ASSERT_TRUE(a.nne == b.nne && a.n1 == b.n1 && a.n2 == b.n2 && a.n3 == b.n3 && same_float(a.aemin, b.aemin))
                << "choice of position " << j + 1;
        }
        if (whole.failure.empty()) {
            EXPECT_EQ(model->nhc(), reference.nhc);
            EXPECT_EQ(differing_rows(whole.rows, reference.rows, reference.rows.size()), 0);
            continue;
        }
        const std::size_t at = static_cast<std::size_t>(reference.failure_at.value_or(reference.node_error_at.value_or(0)));
        ASSERT_GT(at, 0u);
        EXPECT_EQ(call(*model, x, y, at - 1).failure, "") << "the positions before the failing one";
        EXPECT_EQ(call(*model, x, y, at).failure, whole.failure);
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
    GridOptions options;
    options.irregular = {n * n};  // the last block: its positions are replayed
    options.first_cell = n * n - n - 1;
    options.first_positions = 40;
    write_grid_case(dir, n, 300, 7, options);
    const Outcome reference = run_design<ReferenceDesign>(dir);
    ASSERT_TRUE(reference.failure.empty() && !reference.node_error_at);
    const InDirectory in(dir);
    const std::unique_ptr<Model> model = open_model();
    const std::size_t nout = static_cast<std::size_t>(reference.points.nout), nhc = static_cast<std::size_t>(model->nhc());
    const std::size_t count = Model::slice * 3 / 2;
    std::vector<float> x(count), y(count);
    for (std::size_t j = 0; j < count; ++j) {
        x[j] = reference.points.xout[j % nout + 1];
        y[j] = reference.points.yout[j % nout + 1];
    }
    Call calls[2];
    std::thread other([&] { calls[1] = call(*model, x, y, count); });
    calls[0] = call(*model, x, y, count);
    other.join();
    for (const Call& c : calls) {
        ASSERT_EQ(c.failure, "");
        int differing = 0;
        for (std::size_t j = 0; j < count; ++j) {
            for (std::size_t k = 0; k < nhc; ++k) {
                const Harmonic &a = c.rows[j * nhc + k], &b = reference.rows[(j % nout) * nhc + k];
                for (std::size_t q = 0; q < quantity_count; ++q) {
                    if (!same_float(a.quantities[q].amp, b.quantities[q].amp) ||
                        !same_float(a.quantities[q].pha, b.quantities[q].pha)) {
                        ++differing;
                    }
                }
            }
        }
        EXPECT_EQ(differing, 0);
    }

    // Stopped when asked the second time: after the first slice, before the second.
    int asked = 0;
    std::vector<ElementChoice> choices(count);
    std::vector<Harmonic> rows(count * nhc);
    EXPECT_THROW(model->constants(x.data(), y.data(), count, choices.data(), rows.data(), 2, [&] { return ++asked == 2; }),
                 ConstantsStopped);
    EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace tides
