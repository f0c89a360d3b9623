// Building the element index. One pass over the mesh copies the corners and node numbers of the
// non-flat elements, sorting them into those with a bound and the always-examined rest; the
// former get a Morton key of their box centre, a stable radix sort orders them (equal keys stay
// in element order, so the build is deterministic) and they are moved into that order. A second
// pass feeds each element's extent to its leaf and to the cell grid. The tree of groups then
// halves the order top down, each node's child nodes side by side. Flat elements are left out:
// their index is +inf or NaN at every position, so they can never be chosen. The order only
// shapes the index; exactness rests on the bounds and certificates alone.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "locate/element_index.h"

namespace tides {
namespace {

struct MeshElement {
    Corners corners;
    std::array<std::int32_t, 3> nodes;
};

// The one place that knows how the mesh stores its tables.
MeshElement mesh_element(const Mesh& mesh, std::int32_t j) {
    const auto n1 = mesh.nm1[static_cast<std::size_t>(j)];
    const auto n2 = mesh.nm2[static_cast<std::size_t>(j)];
    const auto n3 = mesh.nm3[static_cast<std::size_t>(j)];
    const auto x = [&](std::int32_t n) { return mesh.x[static_cast<std::size_t>(n)]; };
    const auto y = [&](std::int32_t n) { return mesh.y[static_cast<std::size_t>(n)]; };
    return {{x(n1), y(n1), x(n2), y(n2), x(n3), y(n3)}, {n1, n2, n3}};
}

constexpr int key_bits = 21;  // per axis

std::uint64_t spread_bits(std::uint32_t v) {
    std::uint64_t x = v;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
    x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
    x = (x | (x << 2)) & 0x3333333333333333ull;
    x = (x | (x << 1)) & 0x5555555555555555ull;
    return x;
}

std::uint32_t quantize(float v, float lo, float scale) {
    constexpr float top = static_cast<float>((1u << key_bits) - 1);
    float q = (v - lo) * scale;
    if (!(q >= 0.0f)) q = 0.0f;
    if (q > top) q = top;
    return static_cast<std::uint32_t>(q);
}

struct Keyed {
    std::uint64_t key;
    std::int32_t at;  // in the gathered elements, which are in element order: the sort is stable
};

void radix_sort(std::vector<Keyed>& items) {
    constexpr int digit_bits = 14;
    constexpr std::uint64_t digit_mask = (1u << digit_bits) - 1;
    std::vector<Keyed> other(items.size());
    std::vector<std::size_t> start((1u << digit_bits) + 1);
    for (int shift = 0; shift < 2 * key_bits; shift += digit_bits) {
        std::fill(start.begin(), start.end(), 0);
        for (const Keyed& k : items) ++start[((k.key >> shift) & digit_mask) + 1];
        for (std::size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
        for (const Keyed& k : items) other[start[(k.key >> shift) & digit_mask]++] = k;
        items.swap(other);
    }
}

// Puts elements[order[k]] at k. Into a new array: its loads are independent, so the memory
// serves many at once, where following the permutation's cycles in place would wait on each.
void permute(std::vector<CachedElement>& elements, const std::vector<Keyed>& order) {
    std::vector<CachedElement> sorted;
    sorted.reserve(elements.capacity());
    for (const Keyed& k : order) sorted.push_back(elements[static_cast<std::size_t>(k.at)]);
    elements.swap(sorted);
}

float centre(float lo, float hi) { return 0.5f * lo + 0.5f * hi; }

// Leaves hold four consecutive elements (the last one maybe fewer). A node over L > 8 leaves
// takes children of 8^(h-1) leaves each, h the least with 8^h >= L, so that nodes are full but
// for the last ones of the order.
std::size_t child_leaves(std::size_t leaves) {
    std::size_t size = 1;
    while (size * 8 < leaves) size *= 8;
    return size;
}

struct TreeBuilder {
    const std::vector<GroupExtent>& leaves;
    std::vector<IndexNode>& nodes;

    static void collect(std::size_t first, std::size_t last, std::vector<std::size_t>& ends) {
        const std::size_t step = 4 * child_leaves((last - first + 3) / 4);
        for (std::size_t begin = first; begin < last; begin += step) ends.push_back(std::min(last, begin + step));
    }

    // Fills node `slot` for the range; its children that are nodes get consecutive slots.
    GroupExtent build(std::size_t slot, std::size_t first, std::size_t last) {
        std::vector<std::size_t> ends;
        collect(first, last, ends);
        const int count = static_cast<int>(ends.size());
        std::size_t next = nodes.size();
        for (int c = 0; c < count; ++c) {
            const std::size_t begin = c == 0 ? first : ends[static_cast<std::size_t>(c - 1)];
            if (ends[static_cast<std::size_t>(c)] - begin > 4) nodes.emplace_back();
        }
        IndexNode node{};
        node.count = count;
        GroupExtent extent{};
        for (int c = 0; c < count; ++c) {
            const std::size_t begin = c == 0 ? first : ends[static_cast<std::size_t>(c - 1)];
            const std::size_t end = ends[static_cast<std::size_t>(c)];
            GroupExtent child;
            if (end - begin > 4) {
                node.child[c] = static_cast<std::int32_t>(next);
                child = build(next++, begin, end);
            } else {
                node.child[c] = ~static_cast<std::int32_t>(begin / 4);
                child = leaves[begin / 4];
            }
            set_lane(node.bounds, c, group_bound(child));
            extent = c == 0 ? child : combine(extent, child);
        }
        nodes[slot] = node;
        return extent;
    }
};

}  // namespace

ElementIndex build_element_index(const Mesh& mesh) {
    ElementIndex index;
    std::vector<CachedElement>& elements = index.elements;
    std::vector<float> centres;  // x, y of each gathered element's box
    std::vector<std::int32_t> always;
    elements.reserve(static_cast<std::size_t>(std::max(mesh.ne, 0)));
    float xlo = 0.0f, xhi = 0.0f, ylo = 0.0f, yhi = 0.0f;  // of the corners of the bounded
    for (std::int32_t j = 1; j <= mesh.ne; ++j) {
        const MeshElement m = mesh_element(mesh, j);
        if (is_flat(m.corners)) continue;
        const std::optional<GroupExtent> e = element_extent(m.corners);
        if (!e) {
            always.push_back(j);
            continue;
        }
        const bool first = elements.empty();
        xlo = first ? e->lo[0] : std::min(xlo, e->lo[0]);
        xhi = first ? e->hi[0] : std::max(xhi, e->hi[0]);
        ylo = first ? e->lo[1] : std::min(ylo, e->lo[1]);
        yhi = first ? e->hi[1] : std::max(yhi, e->hi[1]);
        elements.push_back({m.corners, j, {m.nodes[0], m.nodes[1], m.nodes[2]}});
        centres.push_back(centre(e->lo[0], e->hi[0]));
        centres.push_back(centre(e->lo[1], e->hi[1]));
    }
    const std::size_t bounded = elements.size();
    index.bounded = static_cast<std::int32_t>(bounded);
    if (bounded > 0) {
        constexpr float top = static_cast<float>((1u << key_bits) - 1);
        const float xscale = top / (xhi - xlo), yscale = top / (yhi - ylo);
        std::vector<Keyed> order(bounded);
        for (std::size_t k = 0; k < bounded; ++k) {
            order[k] = {spread_bits(quantize(centres[2 * k], xlo, xscale)) |
                            (spread_bits(quantize(centres[2 * k + 1], ylo, yscale)) << 1),
                        static_cast<std::int32_t>(k)};
        }
        std::vector<float>().swap(centres);
        radix_sort(order);
        permute(elements, order);
    }

    std::vector<GroupExtent> leaves;
    leaves.reserve((bounded + 3) / 4);
    CellGridBuilder grid(xlo, xhi, ylo, yhi, bounded);
    for (std::size_t k = 0; k < bounded; ++k) {
        // These corners gave an extent in the first pass, so they give it again.
        const GroupExtent extent = *element_extent(elements[k].corners);
        if (k % 4 == 0) {
            leaves.push_back(extent);
        } else {
            leaves.back() = combine(leaves.back(), extent);
        }
        grid.add(extent);
    }
    for (std::int32_t j : always) {
        const MeshElement m = mesh_element(mesh, j);
        elements.push_back({m.corners, j, {m.nodes[0], m.nodes[1], m.nodes[2]}});
    }
    elements.shrink_to_fit();
    if (bounded > 0) {
        index.nodes.reserve(bounded / 20 + 1);
        index.nodes.emplace_back();
        TreeBuilder{leaves, index.nodes}.build(0, 0, bounded);
        index.nodes.shrink_to_fit();
    }
    index.grid = grid.finish();
    return index;
}

std::size_t index_bytes(const ElementIndex& index) {
    return index.elements.capacity() * sizeof(CachedElement) + index.nodes.capacity() * sizeof(IndexNode) +
           grid_bytes(index.grid) + sizeof(ElementIndex);
}

}  // namespace tides
