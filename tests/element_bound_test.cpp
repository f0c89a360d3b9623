// The group bound of the element index on its own: the vector evaluation against the scalar one
// lane by lane, bit for bit, and the bound against the computed index of every element of its
// group at positions from inside the group out to the float limit, where the near form alone
// falls below zero and a3's products overflow. Groups are runs of consecutive elements of random
// and graded meshes, of one to a few hundred elements, so that leaves and large nodes are both met.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "locate/element_bound.h"
#include "locate/element_locator.h"
#include "support/graded_mesh.h"

namespace tides {
namespace {

struct Group {
    std::vector<Corners> corners;
    GroupBound bound;
};

Corners corners_of(const Mesh& m, std::int32_t j) {
    const auto at = [&](std::int32_t n) { return static_cast<std::size_t>(n); };
    const auto e = static_cast<std::size_t>(j);
    return {m.x[at(m.nm1[e])], m.y[at(m.nm1[e])], m.x[at(m.nm2[e])],
            m.y[at(m.nm2[e])], m.x[at(m.nm3[e])], m.y[at(m.nm3[e])]};
}

// Runs of consecutive bounded elements of the mesh, each with its combined bound.
std::vector<Group> groups_of(const Mesh& m, std::mt19937& rng) {
    std::vector<Group> out;
    Group g;
    std::optional<GroupExtent> extent;
    std::size_t size = 1;
    for (std::int32_t j = 1; j <= m.ne; ++j) {
        const Corners c = corners_of(m, j);
        const std::optional<GroupExtent> e = element_extent(c);
        if (!e) continue;
        extent = extent ? combine(*extent, *e) : *e;
        g.corners.push_back(c);
        if (g.corners.size() == size) {
            g.bound = group_bound(*extent);
            out.push_back(g);
            g = Group{};
            extent.reset();
            size = 1 + rng() % (rng() % 4 == 0 ? 300 : 8);
        }
    }
    return out;
}

// Positions around a group's box, at distances from 0 to 1e38 in every direction, and some on
// the axes and diagonals through it.
std::vector<std::pair<float, float>> positions_around(const GroupBound& b, std::mt19937& rng) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double cx = 0.5 * (double{b.lo[0]} + b.hi[0]), cy = 0.5 * (double{b.lo[1]} + b.hi[1]);
    std::vector<std::pair<float, float>> out;
    for (int e = -3; e <= 38; ++e) {
        const double d = std::pow(10.0, e), t = unit(rng) * 6.283185307179586;
        out.push_back({static_cast<float>(cx + d * std::cos(t)), static_cast<float>(cy + d * std::sin(t))});
        out.push_back({static_cast<float>(cx + d), static_cast<float>(cy)});
        out.push_back({static_cast<float>(cx - d), static_cast<float>(cy - d)});
    }
    const float big = std::numeric_limits<float>::max();
    out.push_back({big, big});
    out.push_back({-big, big});
    out.push_back({big, static_cast<float>(cy)});
    return out;
}

std::vector<Mesh> meshes() {
    std::vector<Mesh> out;
    for (double ratio : {10.0, 1000.0}) {
        tides_test::GradedMeshOptions o;
        o.radial = 40;
        o.angular = 30;
        o.size_ratio = ratio;
        o.seed = static_cast<std::uint32_t>(ratio);
        out.push_back(tides_test::graded_mesh(o).mesh);
    }
    // Scattered triangles of every size and shape, some clockwise, over a wide range of places.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    Mesh m;
    for (int k = 0; k < 600; ++k) {
        const float scale = std::ldexp(1.0f, static_cast<int>(rng() % 40) - 20);
        const float x = std::ldexp(unit(rng), static_cast<int>(rng() % 30) - 5);
        const float y = std::ldexp(unit(rng), static_cast<int>(rng() % 30) - 5);
        for (int c = 0; c < 3; ++c) {
            m.x.push_back(x + scale * unit(rng));
            m.y.push_back(y + scale * unit(rng));
        }
        m.nm1.push_back(3 * k + 1);
        m.nm2.push_back(3 * k + 2);
        m.nm3.push_back(3 * k + 3);
    }
    m.np = 1800;
    m.ne = 600;
    out.push_back(m);
    return out;
}

TEST(GroupBound, IsBelowTheComputedIndexOfEveryElementAtAnyDistance) {
    std::mt19937 rng(3);
    std::int64_t checked = 0, positive = 0, infinite = 0;
    for (const Mesh& m : meshes()) {
        for (const Group& g : groups_of(m, rng)) {
            BoundLanes lanes{};
            set_lane(lanes, 0, g.bound);
            for (const auto& [x, y] : positions_around(g.bound, rng)) {
                float bound[lane_count];
                lower_bounds(lanes, x, y, bound);
                ASSERT_FALSE(std::isnan(bound[0]));
                positive += bound[0] > 0.0f;
                infinite += bound[0] == INFINITY;
                for (const Corners& c : g.corners) {
                    const float ae = proximity_index_of(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, x, y).ae;
                    ++checked;
                    // An element of NaN index can never be chosen: nothing to bound.
                    if (std::isnan(ae)) continue;
                    ASSERT_LE(bound[0], ae) << "at (" << x << ", " << y << ")";
                }
            }
        }
    }
    // The bounds are useful, not merely below: most positions lie far off their group.
    EXPECT_GT(positive * 2, checked / 40);
    EXPECT_GT(infinite, 0);
}

TEST(GroupBound, VectorLanesRoundAsThePlainLoop) {
    std::mt19937 rng(9);
    for (const Mesh& m : meshes()) {
        const std::vector<Group> groups = groups_of(m, rng);
        for (std::size_t first = 0; first + lane_count <= groups.size(); first += 3) {
            BoundLanes lanes{};
            const int used = 1 + static_cast<int>(rng() % lane_count);
            for (int c = 0; c < used; ++c) set_lane(lanes, c, groups[first + static_cast<std::size_t>(c)].bound);
            for (const auto& [x, y] : positions_around(groups[first].bound, rng)) {
                float fast[lane_count], scalar[lane_count];
                lower_bounds(lanes, x, y, fast);
                lower_bounds_by_lane(lanes, x, y, scalar);
                for (int c = 0; c < lane_count; ++c) {
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(fast[c]), std::bit_cast<std::uint32_t>(scalar[c]))
                        << "lane " << c << " at (" << x << ", " << y << ")";
                }
            }
        }
    }
}

}  // namespace
}  // namespace tides
