// Graded random meshes for the locator tests and benchmark: a jittered grid of radial x angular
// nodes laid on part of an annulus by the exponential map, so that elements stay close to
// isosceles right triangles while their size grows geometrically with the radius (the outer to
// inner radius ratio is the size range). Every cell is split by a random diagonal; optional holes
// (rectangles of cells left out, islands in the water) and shuffled element numbers. Only the
// standard library; the same seed gives the same mesh.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "input/mesh.h"

namespace tides_test {

struct GradedMeshOptions {
    int radial = 100;  // nodes along a ray
    int angular = 40;  // nodes along an arc
    double size_ratio = 100.0;
    double jitter = 0.3;  // of the local spacing
    double x0 = -80.0, y0 = 30.0, outer_radius = 10.0;
    int holes = 0;
    bool shuffle = false;
    std::uint32_t seed = 1;
};

struct GradedMesh {
    tides::Mesh mesh;
    std::vector<std::pair<float, float>> hole_centres;
};

inline GradedMesh graded_mesh(const GradedMeshOptions& o) {
    std::mt19937 rng(o.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double step = std::log(o.size_ratio) / (o.radial - 1);
    const double inner = o.outer_radius / o.size_ratio;
    GradedMesh out;
    tides::Mesh& m = out.mesh;
    const auto node = [&](int i, int k) { return k * o.radial + i + 1; };
    const auto place = [&](double s, double t) {
        const double r = inner * std::exp(s);
        return std::pair<float, float>{static_cast<float>(o.x0 + r * std::cos(t)),
                                       static_cast<float>(o.y0 + r * std::sin(t))};
    };
    for (int k = 0; k < o.angular; ++k) {
        for (int i = 0; i < o.radial; ++i) {
            const bool edge = i == 0 || k == 0 || i == o.radial - 1 || k == o.angular - 1;
            const double ds = edge ? 0.0 : (unit(rng) - 0.5) * 2.0 * o.jitter * step;
            const double dt = edge ? 0.0 : (unit(rng) - 0.5) * 2.0 * o.jitter * step;
            const auto [x, y] = place(i * step + ds, k * step + dt);
            m.x.push_back(x);
            m.y.push_back(y);
        }
    }
    m.np = o.radial * o.angular;
    std::vector<char> removed(static_cast<std::size_t>((o.radial - 1) * (o.angular - 1)), 0);
    for (int h = 0; h < o.holes; ++h) {
        const int wi = 2 + static_cast<int>(rng() % 4), wk = 2 + static_cast<int>(rng() % 4);
        const int i0 = 1 + static_cast<int>(rng() % static_cast<unsigned>(std::max(1, o.radial - wi - 2)));
        const int k0 = 1 + static_cast<int>(rng() % static_cast<unsigned>(std::max(1, o.angular - wk - 2)));
        for (int k = k0; k < std::min(k0 + wk, o.angular - 1); ++k) {
            for (int i = i0; i < std::min(i0 + wi, o.radial - 1); ++i) {
                removed[static_cast<std::size_t>(k * (o.radial - 1) + i)] = 1;
            }
        }
        out.hole_centres.push_back(place((i0 + 0.5 * wi) * step, (k0 + 0.5 * wk) * step));
    }
    std::vector<std::array<std::int32_t, 3>> elements;
    for (int k = 0; k + 1 < o.angular; ++k) {
        for (int i = 0; i + 1 < o.radial; ++i) {
            if (removed[static_cast<std::size_t>(k * (o.radial - 1) + i)]) continue;
            const int a = node(i, k), b = node(i + 1, k), c = node(i + 1, k + 1), d = node(i, k + 1);
            if (rng() & 1) {
                elements.push_back({a, b, c});
                elements.push_back({a, c, d});
            } else {
                elements.push_back({a, b, d});
                elements.push_back({b, c, d});
            }
        }
    }
    if (o.shuffle) std::shuffle(elements.begin(), elements.end(), rng);
    for (const auto& e : elements) {
        m.nm1.push_back(e[0]);
        m.nm2.push_back(e[1]);
        m.nm3.push_back(e[2]);
    }
    m.ne = static_cast<std::int32_t>(elements.size());
    return out;
}

}  // namespace tides_test
