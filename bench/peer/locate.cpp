// Locating positions for the peer: an R-tree of element bounding boxes (Boost.Geometry, built
// in one bulk load), queried for the boxes that hold the position. Among the elements found the
// one whose proximity index (the sum of the absolute sub-areas against the element's area) is
// smallest wins; a position that no element holds takes the best of the eight elements whose
// boxes are nearest. The weights are the barycentric coordinates in that element. All
// positions are located at once by all threads; the tree is only read while they run.
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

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

constexpr float inside_tolerance = 1.0e-5f;

struct Candidate {
    float index = std::numeric_limits<float>::infinity();
    std::int32_t element = -1;
};

void consider(const Mesh& mesh, std::int32_t e, float xo, float yo, Candidate& best) {
    const std::int32_t* n = &mesh.nodes[3 * static_cast<std::size_t>(e)];
    const float x1 = mesh.x[n[0]], y1 = mesh.y[n[0]], x2 = mesh.x[n[1]], y2 = mesh.y[n[1]];
    const float x3 = mesh.x[n[2]], y3 = mesh.y[n[2]];
    const float area = (x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1);
    const float a1 = (x2 - xo) * (y3 - yo) - (x3 - xo) * (y2 - yo);
    const float a2 = (x3 - xo) * (y1 - yo) - (x1 - xo) * (y3 - yo);
    const float a3 = (x1 - xo) * (y2 - yo) - (x2 - xo) * (y1 - yo);
    const float index = std::fabs(std::fabs(a1) + std::fabs(a2) + std::fabs(a3) - area) / area;
    if (index < best.index || (index == best.index && e < best.element)) best = {index, e};
}

Placement place(const Mesh& mesh, std::int32_t e, float xo, float yo) {
    const std::int32_t* n = &mesh.nodes[3 * static_cast<std::size_t>(e)];
    const float x1 = mesh.x[n[0]], y1 = mesh.y[n[0]], x2 = mesh.x[n[1]], y2 = mesh.y[n[1]];
    const float x3 = mesh.x[n[2]], y3 = mesh.y[n[2]];
    const float area = (x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1);
    Placement placement;
    placement.element = e;
    placement.weight[1] = ((xo - x1) * (y3 - y1) - (yo - y1) * (x3 - x1)) / area;
    placement.weight[2] = ((yo - y1) * (x2 - x1) - (xo - x1) * (y2 - y1)) / area;
    placement.weight[0] = 1.0f - placement.weight[1] - placement.weight[2];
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

}  // namespace

std::vector<Placement> locate_all(const Mesh& mesh, const Positions& positions) {
    const Tree tree = build_tree(mesh);
    std::vector<Placement> placements(positions.x.size());
    parallel_pieces(placements.size(), 2048, [&](std::size_t first, std::size_t last) {
        std::vector<Entry> found;
        for (std::size_t i = first; i < last; ++i) {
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

}  // namespace peer
