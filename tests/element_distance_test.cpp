// The distance from a position to its element: 0 inside, within 1 % of the great circle to the
// nearest edge point near the mesh, far for a list 360 degrees off, NaN for NaN coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "locate/element_distance.h"

namespace tides {
namespace {

constexpr double degree = std::numbers::pi / 180.0;

double great_circle_km(double lon1, double lat1, double lon2, double lat2) {
    const double s = std::sin((lat2 - lat1) * degree / 2), t = std::sin((lon2 - lon1) * degree / 2);
    const double h = s * s + std::cos(lat1 * degree) * std::cos(lat2 * degree) * t * t;
    return 2 * earth_mean_radius_km * std::asin(std::sqrt(h));
}

TEST(ElementDistance, MatchesTheGreatCircleToTheNearestEdgePoint) {
    // Triangle (10, 50), (11, 50), (10, 51); each case has its nearest point known.
    struct Case {
        double xo, yo, xn, yn;
    } cases[] = {
        {10.5, 49.9, 10.5, 50.0},  // below the south edge
        {9.8, 50.5, 10.0, 50.5},   // west of the west edge
        {9.0, 49.0, 10.0, 50.0},   // beyond a corner
        {10.0, 55.0, 10.0, 51.0},  // 4 degrees north of the top corner
        {12.0, 49.5, 11.0, 50.0},  // beyond the east corner
    };
    for (const Case& c : cases) {
        const double d = distance_to_edges_km(c.xo, c.yo, 10, 50, 11, 50, 10, 51);
        const double want = great_circle_km(c.xo, c.yo, c.xn, c.yn);
        EXPECT_NEAR(d, want, 0.01 * want) << c.xo << ", " << c.yo;
    }
    // Off the hypotenuse: the nearest point is not a corner; the great circle to the foot of
    // the perpendicular (found numerically along the edge) bounds it.
    double best = 1e9;
    for (int i = 0; i <= 10000; ++i) {
        const double t = i / 10000.0;
        best = std::min(best, great_circle_km(11.0, 51.0, 11 - t, 50 + t));
    }
    EXPECT_NEAR(distance_to_edges_km(11.0, 51.0, 10, 50, 11, 50, 10, 51), best, 0.01 * best);
}

TEST(ElementDistance, InsideIsZeroAndLongitudesAreNotWrapped) {
    Mesh mesh;
    mesh.ne = 1;
    mesh.np = 3;
    mesh.x = {0, 10, 11, 10};
    mesh.y = {0, 50, 50, 51};
    mesh.node_defined = {0, 1, 1, 1};
    mesh.nm1 = {0, 1};
    mesh.nm2 = {0, 2};
    mesh.nm3 = {0, 3};
    ElementChoice inside;
    inside.nne = 1;
    inside.aemin = 0.0f;
    EXPECT_EQ(distance_from_mesh_km(mesh, inside, 10.2f, 50.2f), 0.0);

    ElementChoice outside = inside;
    outside.aemin = 2.0f;
    const double near = distance_from_mesh_km(mesh, outside, 10.5f, 49.9f);
    EXPECT_NEAR(near, 11.12, 0.05);
    // The same position listed with its longitude in 0..360 about another meridian: 360
    // degrees away, far beyond any cutoff.
    EXPECT_GT(distance_from_mesh_km(mesh, outside, 370.5f, 49.9f), 10000.0);

    EXPECT_TRUE(std::isnan(distance_from_mesh_km(mesh, outside, std::nanf(""), 49.9f)));
    EXPECT_TRUE(std::isnan(distance_from_mesh_km(mesh, inside, 10.2f, std::nanf(""))));
    ElementChoice unserved;  // no element could serve it
    unserved.aemin = 1.0e25f;
    EXPECT_TRUE(std::isnan(distance_from_mesh_km(mesh, unserved, 10.2f, 50.2f)));
}

}  // namespace
}  // namespace tides
