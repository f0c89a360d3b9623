// Locating positions for the peer: a packed R-tree of element bounding boxes (Boost.Geometry,
// built in one bulk load), queried for the boxes that hold the position. Among the elements
// found the one whose proximity index (the sum of the absolute sub-areas against the element's
// area) is smallest wins; a position that no element holds takes the best of the eight elements
// whose boxes are nearest. The weights are the barycentric coordinates in that element, in
// double. All positions are located at once by all threads, in Z-order of their coordinates so
// that neighbouring queries walk the same branches of the tree; the tree is only read while
// they run. Also here: the nodes that the chosen elements use.
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include "parallel.h"
#include "peer.h"

namespace peer {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

using Point = bg::model::point<float, 2, bg::cs::cartesian>;
using Box = bg::model::box<Point>;
using Entry = std::pair<Box, std::int32_t>;
using Tree = bgi::rtree<Entry, bgi::quadratic<16>>;

constexpr double inside_tolerance = 1.0e-5;

struct Corners {
    double x1, y1, x2, y2, x3, y3;
};

Corners corners(const Mesh& mesh, std::int32_t e) {
    const std::int32_t* n = &mesh.nodes[3 * static_cast<std::size_t>(e)];
    return {mesh.x[n[0]], mesh.y[n[0]], mesh.x[n[1]], mesh.y[n[1]], mesh.x[n[2]], mesh.y[n[2]]};
}

struct Candidate {
    double index = std::numeric_limits<double>::infinity();
    std::int32_t element = -1;
};

void consider(const Mesh& mesh, std::int32_t e, double xo, double yo, Candidate& best) {
    const Corners c = corners(mesh, e);
    const double area = (c.x2 - c.x1) * (c.y3 - c.y1) - (c.x3 - c.x1) * (c.y2 - c.y1);
    const double a1 = (c.x2 - xo) * (c.y3 - yo) - (c.x3 - xo) * (c.y2 - yo);
    const double a2 = (c.x3 - xo) * (c.y1 - yo) - (c.x1 - xo) * (c.y3 - yo);
    const double a3 = (c.x1 - xo) * (c.y2 - yo) - (c.x2 - xo) * (c.y1 - yo);
    const double index = std::fabs(std::fabs(a1) + std::fabs(a2) + std::fabs(a3) - area) / area;
    if (index < best.index || (index == best.index && e < best.element)) best = {index, e};
}

Placement place(const Mesh& mesh, std::int32_t e, double xo, double yo) {
    const Corners c = corners(mesh, e);
    const double area = (c.x2 - c.x1) * (c.y3 - c.y1) - (c.x3 - c.x1) * (c.y2 - c.y1);
    Placement placement;
    placement.element = e;
    placement.weight[1] = ((xo - c.x1) * (c.y3 - c.y1) - (yo - c.y1) * (c.x3 - c.x1)) / area;
    placement.weight[2] = ((yo - c.y1) * (c.x2 - c.x1) - (xo - c.x1) * (c.y2 - c.y1)) / area;
    placement.weight[0] = 1.0 - placement.weight[1] - placement.weight[2];
    return placement;
}

Tree build_tree(const Mesh& mesh) {
    std::vector<Entry> entries(mesh.element_count());
    parallel_pieces(entries.size(), 65536, [&](std::size_t first, std::size_t last) {
        for (std::size_t e = first; e < last; ++e) {
            const std::int32_t* n = &mesh.nodes[3 * e];
            Box box(Point(mesh.x[n[0]], mesh.y[n[0]]), Point(mesh.x[n[0]], mesh.y[n[0]]));
            bg::expand(box, Point(mesh.x[n[1]], mesh.y[n[1]]));
            bg::expand(box, Point(mesh.x[n[2]], mesh.y[n[2]]));
            entries[e] = {box, static_cast<std::int32_t>(e)};
        }
    });
    return Tree(entries.begin(), entries.end());  // the packing bulk load
}

// Spreads the 16 bits of v over the even bits of the result.
std::uint32_t spread(std::uint32_t v) {
    v = (v | (v << 8)) & 0x00ff00ffu;
    v = (v | (v << 4)) & 0x0f0f0f0fu;
    v = (v | (v << 2)) & 0x33333333u;
    v = (v | (v << 1)) & 0x55555555u;
    return v;
}

// The positions' numbers in Z-order of their coordinates on a 65536 x 65536 grid over their
// bounding box (positions that are not finite go last), by a radix sort of the keys.
std::vector<std::uint32_t> z_order(const Positions& positions) {
    const std::size_t n = positions.x.size();
    float x0 = std::numeric_limits<float>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(positions.x[i]) || !std::isfinite(positions.y[i])) continue;
        x0 = std::min(x0, positions.x[i]), x1 = std::max(x1, positions.x[i]);
        y0 = std::min(y0, positions.y[i]), y1 = std::max(y1, positions.y[i]);
    }
    const double sx = x1 > x0 ? 65535.0 / (static_cast<double>(x1) - x0) : 0.0;
    const double sy = y1 > y0 ? 65535.0 / (static_cast<double>(y1) - y0) : 0.0;
    std::vector<std::uint64_t> keyed(n), other(n);
    parallel_pieces(n, 65536, [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            std::uint64_t key = 0xffffffffu;
            if (std::isfinite(positions.x[i]) && std::isfinite(positions.y[i])) {
                const auto gx = std::min(65535u, static_cast<std::uint32_t>((positions.x[i] - x0) * sx));
                const auto gy = std::min(65535u, static_cast<std::uint32_t>((positions.y[i] - y0) * sy));
                key = spread(gx) | (spread(gy) << 1);
            }
            keyed[i] = key << 32 | i;
        }
    });
    for (int shift = 32; shift < 64; shift += 8) {
        std::size_t counts[257] = {};
        for (std::uint64_t k : keyed) ++counts[((k >> shift) & 0xff) + 1];
        for (int b = 0; b < 256; ++b) counts[b + 1] += counts[b];
        for (std::uint64_t k : keyed) other[counts[(k >> shift) & 0xff]++] = k;
        keyed.swap(other);
    }
    std::vector<std::uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(keyed[i]);
    return order;
}

}  // namespace

std::vector<Placement> locate_all(const Mesh& mesh, const Positions& positions) {
    const Tree tree = build_tree(mesh);
    const std::vector<std::uint32_t> order = z_order(positions);
    std::vector<Placement> placements(positions.x.size());
    parallel_pieces(order.size(), 2048, [&](std::size_t first, std::size_t last) {
        std::vector<Entry> found;
        for (std::size_t j = first; j < last; ++j) {
            const std::size_t i = order[j];
            const float xo = positions.x[i], yo = positions.y[i];
            Candidate best;
            found.clear();
            tree.query(bgi::intersects(Point(xo, yo)), std::back_inserter(found));
            for (const Entry& entry : found) consider(mesh, entry.second, xo, yo, best);
            if (!(best.index <= inside_tolerance)) {
                found.clear();
                tree.query(bgi::nearest(Point(xo, yo), 8), std::back_inserter(found));
                for (const Entry& entry : found) consider(mesh, entry.second, xo, yo, best);
            }
            placements[i] = best.element < 0 ? Placement{} : place(mesh, best.element, xo, yo);
        }
    });
    return placements;
}

NodesInUse nodes_in_use(const Mesh& mesh, const std::vector<Placement>& placements) {
    NodesInUse in_use;
    in_use.slot.assign(mesh.x.size(), -1);
    for (const Placement& p : placements) {
        if (p.element < 0) continue;
        for (int s = 0; s < 3; ++s) in_use.slot[mesh.nodes[3 * static_cast<std::size_t>(p.element) + s]] = 0;
    }
    for (std::size_t n = 1; n < in_use.slot.size(); ++n) {
        if (in_use.slot[n] < 0) continue;
        in_use.slot[n] = static_cast<std::int32_t>(in_use.count++);
        in_use.last = static_cast<std::int32_t>(n);
    }
    return in_use;
}

}  // namespace peer
