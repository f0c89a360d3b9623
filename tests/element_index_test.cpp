// The element index against the reference scan, on meshes and positions chosen to break it: ties on
// shared edges and duplicate elements, positions on nodes and edges and a few ulps off them, in
// holes, far outside and not finite; slivers, flat and clockwise elements, graded sizes, large
// coordinates, overlapping giants, and meshes so small or so odd that the grid or the tree is
// missing. Every field of the choice is compared bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/graded_mesh.h"
#include "locate/element_index.h"
#include "locate/element_locator.h"

namespace tides {
namespace {

struct Position {
    float x, y;
};

struct MeshBuilder {
    Mesh mesh;
    std::int32_t node(float x, float y) {
        mesh.x.push_back(x);
        mesh.y.push_back(y);
        return ++mesh.np;
    }
    std::int32_t element(std::int32_t a, std::int32_t b, std::int32_t c) {
        mesh.nm1.push_back(a);
        mesh.nm2.push_back(b);
        mesh.nm3.push_back(c);
        return ++mesh.ne;
    }
};

// An nx x ny grid of cells of side h from (x0, y0), nodes moved by up to `jitter` h, cells split
// by a random diagonal, some listed clockwise; `holes` cells left out at random.
Mesh grid_mesh(int nx, int ny, float x0, float y0, float h, float jitter, int holes, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    MeshBuilder b;
    for (int j = 0; j <= ny; ++j) {
        for (int i = 0; i <= nx; ++i) {
            const bool edge = i == 0 || j == 0 || i == nx || j == ny;
            b.node(x0 + h * (static_cast<float>(i) + (edge ? 0.0f : jitter * unit(rng))),
                   y0 + h * (static_cast<float>(j) + (edge ? 0.0f : jitter * unit(rng))));
        }
    }
    std::vector<char> gone(static_cast<std::size_t>(nx * ny), 0);
    for (int k = 0; k < holes; ++k) gone[rng() % gone.size()] = 1;
    const auto n = [&](int i, int j) { return j * (nx + 1) + i + 1; };
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            if (gone[static_cast<std::size_t>(j * nx + i)]) continue;
            const int a = n(i, j), c = n(i + 1, j), d = n(i + 1, j + 1), e = n(i, j + 1);
            const bool flip = rng() % 4 == 0;
            if (rng() & 1) {
                flip ? b.element(a, d, c) : b.element(a, c, d);
                flip ? b.element(a, e, d) : b.element(a, d, e);
            } else {
                flip ? b.element(a, e, c) : b.element(a, c, e);
                flip ? b.element(c, e, d) : b.element(c, d, e);
            }
        }
    }
    return b.mesh;
}

// Copies of some elements under new numbers, in the same and in rotated node order: equal or
// nearly equal indices, where only the tie rule decides.
void add_duplicates(Mesh& m, int count, std::uint32_t seed) {
    std::mt19937 rng(seed);
    const std::int32_t ne = m.ne;
    for (int k = 0; k < count; ++k) {
        const auto j = static_cast<std::size_t>(1 + rng() % static_cast<unsigned>(ne));
        if (k % 2 == 0) {
            m.nm1.push_back(m.nm1[j]);
            m.nm2.push_back(m.nm2[j]);
            m.nm3.push_back(m.nm3[j]);
        } else {
            m.nm1.push_back(m.nm2[j]);
            m.nm2.push_back(m.nm3[j]);
            m.nm3.push_back(m.nm1[j]);
        }
        ++m.ne;
    }
}

// Slivers across random elements, flat elements (three collinear nodes, and two nodes on the
// same spot) and a few giants overlapping everything.
void add_oddities(Mesh& m, int slivers, int flats, int giants, std::uint32_t seed) {
    std::mt19937 rng(seed);
    MeshBuilder b{m};
    const std::int32_t np = m.np, ne = m.ne;
    for (int k = 0; k < slivers; ++k) {
        const auto j = static_cast<std::size_t>(1 + rng() % static_cast<unsigned>(ne));
        const float ax = m.x[static_cast<std::size_t>(m.nm1[j])], ay = m.y[static_cast<std::size_t>(m.nm1[j])];
        const float bx = m.x[static_cast<std::size_t>(m.nm2[j])], by = m.y[static_cast<std::size_t>(m.nm2[j])];
        const float lift = k % 3 == 0 ? 1e-7f : (k % 3 == 1 ? 1e-4f : 1e-2f);
        const std::int32_t mid = b.node(0.5f * (ax + bx) - lift * (by - ay), 0.5f * (ay + by) + lift * (bx - ax));
        b.element(m.nm1[j], m.nm2[j], mid);
    }
    for (int k = 0; k < flats; ++k) {
        const auto p = static_cast<std::size_t>(1 + rng() % static_cast<unsigned>(np));
        const float x = b.mesh.x[p], y = b.mesh.y[p];
        const std::int32_t q = b.node(x + 0.5f, y + 0.25f), r = b.node(x + 1.0f, y + 0.5f);
        b.element(static_cast<std::int32_t>(p), q, r);
        const std::int32_t twin = b.node(x, y);
        b.element(static_cast<std::int32_t>(p), twin, q);
    }
    float xlo = m.x[1], xhi = xlo, ylo = m.y[1], yhi = ylo;
    for (std::int32_t p = 1; p <= np; ++p) {
        xlo = std::min(xlo, m.x[static_cast<std::size_t>(p)]);
        xhi = std::max(xhi, m.x[static_cast<std::size_t>(p)]);
        ylo = std::min(ylo, m.y[static_cast<std::size_t>(p)]);
        yhi = std::max(yhi, m.y[static_cast<std::size_t>(p)]);
    }
    for (int k = 0; k < giants; ++k) {
        const float w = xhi - xlo, h = yhi - ylo;
        b.element(b.node(xlo - w * 0.1f * static_cast<float>(k), ylo - h), b.node(xhi + w, ylo - h * 0.3f),
                  b.node(xlo + w * 0.3f, yhi + h * static_cast<float>(k + 1)));
    }
    m = b.mesh;
}

// Slivers standing alone beyond the mesh's right side (no bound: they are examined for every
// position), and positions on and around each, where one of them must win.
std::vector<Position> add_lone_slivers(Mesh& m, int count) {
    float xhi = m.x[1], ylo = m.y[1];
    for (std::size_t p = 1; p < m.x.size(); ++p) xhi = std::max(xhi, m.x[p]), ylo = std::min(ylo, m.y[p]);
    MeshBuilder b{m};
    std::vector<Position> positions;
    for (int k = 0; k < count; ++k) {
        // A few ulps high over a long base: not flat, but far too thin for a bound.
        const float x = xhi + 0.05f, y = ylo + 0.1f * static_cast<float>(k),
                    lift = 1e-5f * (1.0f + 0.5f * static_cast<float>(k % 3));
        b.element(b.node(x, y), b.node(x + 4.0f, y + 0.2f), b.node(x + 2.0f, y + 0.1f + lift));
        for (const float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
            positions.push_back({x + 4.0f * t, y + 0.2f * t});
            positions.push_back({x + 4.0f * t, y + 0.2f * t + 1e-3f});
        }
    }
    m = b.mesh;
    return positions;
}

// Tiny elements, 1e-8 of the mesh, near the origin (where floats can hold them): far more element
// sizes across the mesh than a cell certificate allows, so they are examined with every cell, or
// there is no grid.
std::vector<std::int32_t> add_grains(Mesh& m, int count) {
    MeshBuilder b{m};
    std::vector<std::int32_t> grains;
    for (int k = 0; k < count; ++k) {
        const float x = 1e-4f + 2e-3f * static_cast<float>(k % 10), y = 1e-4f + 2e-3f * static_cast<float>(k / 10);
        const float s = 1e-8f * (1.0f + static_cast<float>(k % 5));
        grains.push_back(b.element(b.node(x, y), b.node(x + s, y), b.node(x, y + s)));
    }
    m = b.mesh;
    return grains;
}

// Moves every node by (dx, dy), rounding as a mesh file near those longitudes would.
void shift_mesh(Mesh& m, float dx, float dy) {
    for (std::size_t p = 1; p < m.x.size(); ++p) {
        m.x[p] += dx;
        m.y[p] += dy;
    }
}

std::int32_t node_of(const Mesh& m, std::int32_t j, int k) {
    const auto e = static_cast<std::size_t>(j);
    return k == 0 ? m.nm1[e] : (k == 1 ? m.nm2[e] : m.nm3[e]);
}

float ulps(float v, int n) {
    for (int k = 0; k < std::abs(n); ++k) v = std::nextafter(v, n > 0 ? INFINITY : -INFINITY);
    return v;
}

// Positions that stress every path: nodes and points on edges, and a few ulps off them; random
// inside and around; far away; beyond any bound; not finite.
std::vector<Position> hard_positions(const Mesh& m, int random_count, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<Position> out;
    const auto corner = [&](std::int32_t j, int k) {
        const auto n = static_cast<std::size_t>(node_of(m, j, k));
        return Position{m.x[n], m.y[n]};
    };
    const int near = std::min<int>(m.ne, 1500);
    for (int s = 0; s < near; ++s) {
        const auto j = static_cast<std::int32_t>(1 + rng() % static_cast<unsigned>(m.ne));
        const Position a = corner(j, static_cast<int>(rng() % 3)), b = corner(j, static_cast<int>(rng() % 3));
        out.push_back(a);
        out.push_back({0.5f * (a.x + b.x), 0.5f * (a.y + b.y)});
        // Dyadic fractions of an edge: exactly on it whenever the edge is axis-aligned or diagonal
        // on a dyadic grid.
        const float t = static_cast<float>(rng() % 17) / 16.0f;
        const Position on{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
        out.push_back(on);
        const int n = 1 + static_cast<int>(rng() % 3);
        out.push_back({ulps(on.x, n), on.y});
        out.push_back({ulps(on.x, -n), on.y});
        out.push_back({on.x, ulps(on.y, n)});
        out.push_back({on.x, ulps(on.y, -n)});
        out.push_back({ulps(a.x, -n), ulps(a.y, n)});
        // Off the edge's midpoint along its normal, on both sides: just outside the mesh or a
        // hole when the edge is on the boundary.
        const float f = 0.02f * static_cast<float>(1 + rng() % 30);
        const Position mid{0.5f * (a.x + b.x), 0.5f * (a.y + b.y)};
        out.push_back({mid.x - f * (b.y - a.y), mid.y + f * (b.x - a.x)});
        out.push_back({mid.x + f * (b.y - a.y), mid.y - f * (b.x - a.x)});
    }
    float xlo = m.x[1], xhi = xlo, ylo = m.y[1], yhi = ylo;
    for (std::size_t p = 1; p < m.x.size(); ++p) {
        xlo = std::min(xlo, m.x[p]);
        xhi = std::max(xhi, m.x[p]);
        ylo = std::min(ylo, m.y[p]);
        yhi = std::max(yhi, m.y[p]);
    }
    const float w = std::max(xhi - xlo, 1e-3f), h = std::max(yhi - ylo, 1e-3f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int k = 0; k < random_count; ++k) {
        // Mostly inside the box, some around it.
        const float spread = k % 10 == 0 ? 1.6f : 1.0f;
        out.push_back({xlo + w * (0.5f + spread * (unit(rng) - 0.5f)), ylo + h * (0.5f + spread * (unit(rng) - 0.5f))});
    }
    const std::size_t base = out.size();
    for (std::size_t k = 0; k < std::min<std::size_t>(base, 400); ++k) {
        const Position p = out[(k * 7919) % base];
        const float shifts[][2] = {{360.0f, 0.0f}, {-360.0f, 0.0f}, {0.0f, 180.0f}, {1e6f, 0.0f},
                                   {1e6f, -1e6f},  {-3e4f, 3e4f},   {1e12f, 1e12f}, {0.0f, -1e20f}};
        for (const auto& d : shifts) out.push_back({p.x + d[0], p.y + d[1]});
    }
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float odd[] = {0.0f,
                         -0.0f,
                         1e30f,
                         -1e30f,
                         3.4e38f,
                         -3.4e38f,
                         0x1p64f,
                         0x1.000002p64f,
                         inf,
                         -inf,
                         nan,
                         xlo,
                         xhi,
                         ylo,
                         yhi,
                         std::nextafter(xlo, -inf),
                         std::nextafter(xhi, inf),
                         1e-40f};
    for (float a : odd) {
        for (float b : odd) out.push_back({a, b});
        out.push_back({a, 0.5f * (ylo + yhi)});
        out.push_back({0.5f * (xlo + xhi), a});
    }
    return out;
}

std::string describe(const char* what, const Position& p, bool found, const ElementChoice& c) {
    std::ostringstream s;
    s.precision(9);
    s << what << " at (" << p.x << ", " << p.y << "): " << (found ? "found " : "none ") << c.nne << " [" << c.n1 << " "
      << c.n2 << " " << c.n3 << "] area " << c.area << " aemin " << c.aemin;
    return s.str();
}

bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// Every position through both; the first few differences are reported.
void expect_same_as_scan(const Mesh& mesh, const std::vector<Position>& positions) {
    const ElementIndex index = build_element_index(mesh);
    int differences = 0;
    std::string report;
    for (const Position& p : positions) {
        ElementChoice scan, fast;
        scan.nne = fast.nne = -7;  // left alone when nothing is found
        const bool found_scan = locate_by_scan(mesh, p.x, p.y, scan);
        const bool found_fast = locate_by_index(index, p.x, p.y, fast);
        bool same = found_scan == found_fast && same_bits(scan.aemin, fast.aemin);
        if (same && found_scan) {
            same = scan.nne == fast.nne && scan.n1 == fast.n1 && scan.n2 == fast.n2 && scan.n3 == fast.n3 &&
                   same_bits(scan.area, fast.area);
        }
        if (same && !found_scan) same = fast.nne == -7;
        if (!same && ++differences <= 5) {
            report += describe("scan", p, found_scan, scan) + "\n" + describe("index", p, found_fast, fast) + "\n";
        }
    }
    EXPECT_EQ(differences, 0) << "of " << positions.size() << " positions\n" << report;
}

TEST(ElementIndex, JitteredGridsWithHolesDuplicatesAndOddities) {
    for (std::uint32_t seed = 1; seed <= 2; ++seed) {
        SCOPED_TRACE(seed);
        Mesh m = grid_mesh(32, 24, -70.5f, 41.0f, 1.0f / 64.0f, 0.3f, 40, seed);
        add_duplicates(m, 200, seed);
        add_oddities(m, 30, 10, seed == 2 ? 3 : 0, seed);
        const std::vector<Position> lone = add_lone_slivers(m, 6);
        std::vector<Position> positions = hard_positions(m, 15000, seed);
        positions.insert(positions.end(), lone.begin(), lone.end());
        expect_same_as_scan(m, positions);
    }
}

TEST(ElementIndex, DyadicGridWhereEveryEdgePointIsATie) {
    // Unjittered nodes on multiples of 1/64: edges are exact, every shared edge point has index 0
    // in both of its elements, and many positions sit exactly on a cell boundary of the grid.
    Mesh m = grid_mesh(32, 32, 2.0f, -3.0f, 1.0f / 64.0f, 0.0f, 16, 11);
    add_duplicates(m, 300, 12);
    expect_same_as_scan(m, hard_positions(m, 15000, 13));
}

TEST(ElementIndex, GradedMeshesOverAFactorOfAThousand) {
    tides_test::GradedMeshOptions o;
    o.radial = 90;
    o.angular = 24;
    o.size_ratio = 1000.0;
    o.holes = 12;
    o.shuffle = true;
    const tides_test::GradedMesh g = tides_test::graded_mesh(o);
    std::vector<Position> positions = hard_positions(g.mesh, 20000, 21);
    for (const auto& [x, y] : g.hole_centres) positions.push_back({x, y});
    expect_same_as_scan(g.mesh, positions);
}

TEST(ElementIndex, CoordinatesNearTheDatelineAndFarOffsets) {
    const float offsets[][2] = {{179.75f, 0.0f}, {-180.25f, -60.0f}, {359.5f, 10.0f}, {1e5f, 1e5f}, {-3e6f, 2e6f}};
    for (const auto& d : offsets) {
        SCOPED_TRACE(d[0]);
        Mesh m = grid_mesh(24, 20, 0.0f, 0.0f, 1.0f / 32.0f, 0.25f, 10, 31);
        add_duplicates(m, 60, 32);
        shift_mesh(m, d[0], d[1]);
        expect_same_as_scan(m, hard_positions(m, 4000, 33));
    }
}

TEST(ElementIndex, TinyAndDegenerateMeshes) {
    MeshBuilder one;
    one.element(one.node(0.0f, 0.0f), one.node(1.0f, 0.0f), one.node(0.0f, 1.0f));
    MeshBuilder two;  // a square, the second element clockwise
    {
        const auto a = two.node(0.0f, 0.0f), b = two.node(1.0f, 0.0f);
        const auto c = two.node(1.0f, 1.0f), d = two.node(0.0f, 1.0f);
        two.element(a, b, c);
        two.element(a, d, c);
    }
    MeshBuilder flat;  // nothing can ever be chosen
    flat.element(flat.node(0.0f, 0.0f), flat.node(1.0f, 1.0f), flat.node(2.0f, 2.0f));
    flat.element(1, 2, flat.node(1.0f, 1.0f));
    MeshBuilder slivers;  // nothing gets a bound: all always examined
    for (int k = 0; k < 30; ++k) {
        const float x = static_cast<float>(k);
        slivers.element(slivers.node(x, 0.0f), slivers.node(x + 1.0f, 1e-6f), slivers.node(x + 0.5f, 0.5e-6f + 1e-12f));
    }
    MeshBuilder outlier;  // one element very far away stretches the grid over nothing
    {
        Mesh g = grid_mesh(10, 10, 0.0f, 0.0f, 0.1f, 0.2f, 0, 41);
        outlier.mesh = g;
        outlier.element(outlier.node(1e7f, 1e7f), outlier.node(1e7f + 0.01f, 1e7f), outlier.node(1e7f, 1e7f + 0.01f));
    }
    Mesh empty;
    for (const Mesh* m : {&one.mesh, &two.mesh, &flat.mesh, &slivers.mesh, &outlier.mesh}) {
        expect_same_as_scan(*m, hard_positions(*m, 3000, 51));
    }
    const ElementIndex none = build_element_index(empty);
    ElementChoice c;
    EXPECT_FALSE(locate_by_index(none, 0.5f, 0.5f, c));
    EXPECT_EQ(c.aemin, starting_minimum);
}

TEST(ElementIndex, GrainsAmongOrdinaryElements) {
    for (int count : {12, 100}) {
        SCOPED_TRACE(count);
        Mesh m = grid_mesh(20, 20, -0.5f, -0.5f, 0.05f, 0.2f, 4, 71);
        const std::vector<std::int32_t> grains = add_grains(m, count);
        std::vector<Position> positions = hard_positions(m, 3000, 73);
        for (std::int32_t j : grains) {
            for (int k = 0; k < 3; ++k) {
                const auto n = static_cast<std::size_t>(node_of(m, j, k));
                const float x = m.x[n], y = m.y[n];
                for (float d : {0.0f, 2e-9f, 5e-9f, -1e-9f, 3e-8f}) positions.push_back({x + d, y + 0.5f * d});
            }
        }
        expect_same_as_scan(m, positions);
    }
}

TEST(ElementIndex, FarPositionsAreCertifiedWithoutAScan) {
    tides_test::GradedMeshOptions o;
    o.radial = 200;
    o.angular = 60;
    const tides_test::GradedMesh g = tides_test::graded_mesh(o);
    const ElementIndex index = build_element_index(g.mesh);
    std::mt19937 rng(61);
    SearchCounts counts;
    const int count = 2000;
    for (int k = 0; k < count; ++k) {
        const auto j = static_cast<std::size_t>(1 + rng() % static_cast<unsigned>(g.mesh.ne));
        const std::size_t n = static_cast<std::size_t>(g.mesh.nm1[j]);
        ElementChoice c;
        locate_by_index(index, g.mesh.x[n] + 360.0f, g.mesh.y[n] + (k % 2 == 0 ? 0.0f : 360.0f), c, &counts);
    }
    // A scan would compute every one of the 23000 indices.
    EXPECT_LT(counts.elements, std::int64_t{count} * 200);
    EXPECT_LT(counts.groups, std::int64_t{count} * 1000);
}

TEST(ElementIndex, PositionsAtAnyDistanceUpToTheFloatLimit) {
    // A list in metres against a mesh in degrees lies about 1e6 away; beyond about 1e19 on both
    // axes a3's products overflow and no element can be chosen at all.
    tides_test::GradedMeshOptions o;
    o.radial = 120;
    o.angular = 50;
    o.holes = 4;
    o.shuffle = true;
    const tides_test::GradedMesh g = tides_test::graded_mesh(o);
    const ElementIndex index = build_element_index(g.mesh);
    std::mt19937 rng(83);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Position> positions;
    for (int e = 2; e <= 38; ++e) {
        const double d = std::pow(10.0, e);
        for (int k = 0; k < 60; ++k) {
            // Random directions, and the axes and diagonals, where the bound's slabs are tight.
            const double t = k < 8 ? k * 0.7853981633974483 : unit(rng) * 6.283185307179586;
            positions.push_back(
                {static_cast<float>(o.x0 + d * std::cos(t)), static_cast<float>(o.y0 + d * std::sin(t))});
        }
    }
    expect_same_as_scan(g.mesh, positions);
    SearchCounts counts;
    for (const Position& p : positions) {
        ElementChoice c;
        locate_by_index(index, p.x, p.y, c, &counts);
    }
    // A scan computes every index for every position.
    EXPECT_LT(counts.elements, static_cast<std::int64_t>(positions.size()) * g.mesh.ne / 20);
}

// Large elements over small ones: triangles that each cover the whole mesh, and long thin
// diagonals. Listing each in every cell it meets would multiply the cell lists by the elements
// it covers; the index must stay within a small constant of bytes an element, with the same
// answers as the scan.
TEST(ElementIndex, LargeElementsOverSmallOnesKeepTheIndexSmall) {
    std::mt19937 rng(91);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto base = [] { return grid_mesh(100, 100, 10.0f, 20.0f, 0.01f, 0.25f, 20, 93); };
    Mesh covering = base(), diagonal = base(), ordinary = base();
    {
        MeshBuilder b{covering};
        for (int k = 0; k < 2000; ++k) {
            const float s = 0.05f * unit(rng);
            b.element(b.node(9.5f - s, 19.5f - s), b.node(12.5f + s, 19.6f), b.node(10.2f, 22.5f + s));
        }
        covering = b.mesh;
    }
    {
        MeshBuilder b{diagonal};
        for (int k = 0; k < 300; ++k) {
            // About 0.75 long and 0.0075 wide, corner to corner across the mesh, up or down.
            const float x = 10.0f + 0.25f * unit(rng), y = 20.0f + 0.25f * unit(rng), len = 0.75f;
            const float sy = k % 2 == 0 ? 1.0f : -1.0f, y0 = k % 2 == 0 ? y : y + len;
            b.element(b.node(x, y0), b.node(x + len, y0 + sy * len),
                      b.node(x + len - 0.0075f, y0 + sy * len + 0.0075f * sy));
        }
        diagonal = b.mesh;
    }
    Mesh medium = base();  // elements of a few cells across, in the holes and over the rim too
    {
        MeshBuilder b{medium};
        for (int k = 0; k < 60; ++k) {
            const float x = 9.95f + 1.05f * unit(rng), y = 19.95f + 1.05f * unit(rng), s = 0.03f + 0.05f * unit(rng);
            b.element(b.node(x, y), b.node(x + s, y + 0.2f * s), b.node(x + 0.3f * s, y + s));
        }
        medium = b.mesh;
    }
    {
        // The medium ones are examined as wide members of their top cells, not left to the tree.
        const ElementIndex index = build_element_index(medium);
        EXPECT_TRUE(std::any_of(index.grid.tops.begin(), index.grid.tops.end(),
                                [](const TopCell& t) { return t.wide_count > 0; }));
        EXPECT_TRUE(std::any_of(index.grid.cells.begin(), index.grid.cells.end(),
                                [](const CellList& c) { return c.covered == cell_with_wide; }));
    }
    const std::size_t ordinary_bytes = index_bytes(build_element_index(ordinary));
    for (const Mesh* m : {&covering, &diagonal, &medium}) {
        const std::size_t bytes = index_bytes(build_element_index(*m));
        // About 80 bytes an element for an ordinary mesh (a CachedElement is 40 of them); listing the
        // large ones in every cell they meet took 940 and 200 here.
        EXPECT_LT(bytes, 120 * static_cast<std::size_t>(m->ne))
            << "of " << m->ne << " elements; without the large ones " << ordinary_bytes;
        std::vector<Position> positions;
        for (int k = 0; k < 2500; ++k) positions.push_back({9.8f + 1.4f * unit(rng), 19.8f + 1.4f * unit(rng)});
        for (int k = 0; k < 200; ++k) {
            const auto j = static_cast<std::int32_t>(m->ne - static_cast<std::int32_t>(rng() % 300));
            const auto n = static_cast<std::size_t>(node_of(*m, j, k % 3));
            positions.push_back({m->x[n], m->y[n]});
            positions.push_back({ulps(m->x[n], 1), ulps(m->y[n], -1)});
        }
        expect_same_as_scan(*m, positions);
    }
}

template <typename T>
bool same_bytes(const T& a, const T& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(typename T::value_type)) == 0);
}

// Field by field, so that padding plays no part.
void expect_same_index(const ElementIndex& a, const ElementIndex& b) {
    ASSERT_EQ(a.elements.size(), b.elements.size());
    for (std::size_t k = 0; k < a.elements.size(); ++k) {
        const CachedElement &p = a.elements[k], &q = b.elements[k];
        ASSERT_TRUE(std::memcmp(&p.corners, &q.corners, sizeof p.corners) == 0 && p.number == q.number &&
                    std::memcmp(p.nodes, q.nodes, sizeof p.nodes) == 0)
            << "element slot " << k;
    }
    EXPECT_EQ(a.bounded, b.bounded);
    ASSERT_EQ(a.nodes.size(), b.nodes.size());
    for (std::size_t k = 0; k < a.nodes.size(); ++k) {
        const IndexNode &p = a.nodes[k], &q = b.nodes[k];
        ASSERT_TRUE(std::memcmp(&p.bounds, &q.bounds, sizeof p.bounds) == 0 &&
                    std::memcmp(p.child, q.child, sizeof p.child) == 0 && p.count == q.count)
            << "node " << k;
    }
    const CellGrid &g = a.grid, &h = b.grid;
    EXPECT_TRUE(same_bits(g.x0, h.x0) && same_bits(g.y0, h.y0) && same_bits(g.inv_x, h.inv_x) &&
                same_bits(g.inv_y, h.inv_y) && g.columns == h.columns && g.rows == h.rows);
    ASSERT_EQ(g.tops.size(), h.tops.size());
    for (std::size_t t = 0; t < g.tops.size(); ++t) {
        ASSERT_TRUE(g.tops[t].first_cell == h.tops[t].first_cell && g.tops[t].shift == h.tops[t].shift &&
                    g.tops[t].first_wide == h.tops[t].first_wide && g.tops[t].wide_count == h.tops[t].wide_count)
            << "top " << t;
    }
    EXPECT_TRUE(same_bytes(g.cells, h.cells));  // CellList has no padding: 64 bytes of int32
    EXPECT_TRUE(same_bytes(g.overflow, h.overflow));
    EXPECT_TRUE(same_bytes(g.unlisted, h.unlisted));
}

TEST(ElementIndex, BuiltOnAnyNumberOfThreadsTheIndexIsTheSame) {
    static_assert(sizeof(CellList) == 64);
    tides_test::GradedMeshOptions o;
    o.radial = 160;
    o.angular = 150;
    o.holes = 20;
    o.shuffle = true;
    std::vector<Mesh> meshes{tides_test::graded_mesh(o).mesh};
    Mesh odd = grid_mesh(130, 110, -20.0f, 5.0f, 0.02f, 0.3f, 50, 101);
    add_duplicates(odd, 500, 102);
    add_oddities(odd, 40, 20, 4, 103);
    add_grains(odd, 30);
    meshes.push_back(odd);
    for (const Mesh& m : meshes) {
        SCOPED_TRACE(m.ne);
        const ElementIndex serial = build_element_index(m, 1);
        EXPECT_GT(serial.grid.cells.size(), 1000u);
        for (int threads : {2, 5, 16}) {
            SCOPED_TRACE(threads);
            const ElementIndex parallel = build_element_index(m, threads);
            expect_same_index(serial, parallel);
        }
        const ElementIndex parallel = build_element_index(m, 4);
        for (const Position& p : hard_positions(m, 2000, 105)) {
            ElementChoice c1, c2;
            const bool f1 = locate_by_index(serial, p.x, p.y, c1), f2 = locate_by_index(parallel, p.x, p.y, c2);
            ASSERT_TRUE(f1 == f2 && same_bits(c1.aemin, c2.aemin) && c1.nne == c2.nne && same_bits(c1.area, c2.area));
        }
    }
}

}  // namespace
}  // namespace tides
