// Building the element index. One pass over the mesh sorts the non-flat elements into those that
// may have a bound and the always-examined rest; the former get a Morton key of their box
// centre, a stable radix sort orders them (equal keys stay in element order, so the build is
// deterministic) and their corners and node numbers are copied from the mesh straight into that
// order. The tree of groups then halves the order top down, each node's child nodes side by
// side; at its leaves each element's extent is computed, the only time it is, and fed to the cell
// grid too. In the rare mesh where some have none, those join the always-examined and the tree is
// built again over the rest. Flat elements are left out: their index is +inf or NaN at every
// position, so they can never be chosen. The order only shapes the index; exactness rests on the
// bounds and certificates alone. Every pass but the running sum over the sort's digits runs on up
// to `threads` threads over fixed chunks whose results are put together in chunk order, and the
// tree's subtrees get their node slots before they are built, so the index is the same, field for
// field, whatever the number of threads.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <optional>

#include "locate/element_index.h"
#include "parallel/parallel_for.h"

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

constexpr int key_bits = 16;  // per axis: the order only shapes the index

// The 16 bits of v spread to the even bits of a 32-bit word.
std::uint32_t spread_bits(std::uint32_t v) {
    v = (v | (v << 8)) & 0x00FF00FFu;
    v = (v | (v << 4)) & 0x0F0F0F0Fu;
    v = (v | (v << 2)) & 0x33333333u;
    v = (v | (v << 1)) & 0x55555555u;
    return v;
}

std::uint32_t quantize(float v, float lo, float scale) {
    constexpr float top = static_cast<float>((1u << key_bits) - 1);
    float q = (v - lo) * scale;
    if (!(q >= 0.0f)) q = 0.0f;
    if (q > top) q = top;
    return static_cast<std::uint32_t>(q);
}

// The Morton key in the upper half, the element number in the lower: the keys are made in
// element order and the sort, over the upper half alone, is stable.
using Keyed = std::uint64_t;
std::int32_t element_of(Keyed k) { return static_cast<std::int32_t>(k & 0xFFFFFFFFu); }

constexpr std::size_t chunk_size = 16384;

std::size_t chunk_count(std::size_t n) { return (n + chunk_size - 1) / chunk_size; }

// task(begin, end, chunk) over the chunks of [0, n) on up to `threads` threads.
template <typename Task>
void for_chunks(std::size_t n, int threads, Task task) {
    parallel_for(chunk_count(n), threads,
                 [&](std::size_t c) { task(c * chunk_size, std::min(n, (c + 1) * chunk_size), c); });
}

// Least significant digit first, each pass stable: every chunk counts its digits, the places
// follow from the counts in digit then chunk order, and every chunk moves its items to them.
// Three passes of eleven bits cover the 32 bits of the key, with counts small enough for the cache.
void radix_sort(std::vector<Keyed>& items, int threads) {
    constexpr int digit_bits = 11;
    constexpr std::size_t digits = std::size_t{1} << digit_bits;
    constexpr std::uint64_t digit_mask = digits - 1;
    constexpr std::size_t digit_runs = 16;
    const std::size_t n = items.size(), chunks = chunk_count(n);
    std::vector<Keyed> other(n);
    std::vector<std::size_t> start(chunks * digits), digit_start(digits + 1);
    for (int shift = 32; shift < 32 + 2 * key_bits; shift += digit_bits) {
        for_chunks(n, threads, [&](std::size_t begin, std::size_t end, std::size_t c) {
            std::size_t* count = start.data() + c * digits;
            std::fill(count, count + digits, 0);
            for (std::size_t k = begin; k < end; ++k) ++count[(items[k] >> shift) & digit_mask];
        });
        // Each run of digits totals its counts over the chunks on a thread of its own, each chunk's
        // counts of the run in one stretch of memory; the digits' starts follow in one pass, and
        // then each run gives every chunk its places, chunk by chunk.
        const auto for_digit_runs = [&](auto task) {
            parallel_for(digit_runs, threads,
                         [&](std::size_t run) { task(run * digits / digit_runs, (run + 1) * digits / digit_runs); });
        };
        for_digit_runs([&](std::size_t first, std::size_t last) {
            for (std::size_t d = first; d < last; ++d) digit_start[d + 1] = 0;
            for (std::size_t c = 0; c < chunks; ++c) {
                for (std::size_t d = first; d < last; ++d) digit_start[d + 1] += start[c * digits + d];
            }
        });
        digit_start[0] = 0;
        for (std::size_t d = 0; d < digits; ++d) digit_start[d + 1] += digit_start[d];
        for_digit_runs([&](std::size_t first, std::size_t last) {
            for (std::size_t c = 0; c < chunks; ++c) {
                for (std::size_t d = first; d < last; ++d) {
                    const std::size_t count = start[c * digits + d];
                    start[c * digits + d] = digit_start[d];
                    digit_start[d] += count;
                }
            }
        });
        for_chunks(n, threads, [&](std::size_t begin, std::size_t end, std::size_t c) {
            std::size_t* at = start.data() + c * digits;
            for (std::size_t k = begin; k < end; ++k) other[at[(items[k] >> shift) & digit_mask]++] = items[k];
        });
        items.swap(other);
    }
}

// The element cached at k is element element_of(order[k]) of the mesh, copied from its tables: its
// loads are independent, so the memory serves many at once, and no copy in element order is made
// first.
void place_in_order(decltype(ElementIndex::elements)& elements, const Mesh& mesh, const std::vector<Keyed>& order,
                    int threads) {
    for_chunks(order.size(), threads, [&](std::size_t begin, std::size_t end, std::size_t) {
        for (std::size_t k = begin; k < end; ++k) {
            const std::int32_t j = element_of(order[k]);
            const MeshElement m = mesh_element(mesh, j);
            elements[k] = {m.corners, j, {m.nodes[0], m.nodes[1], m.nodes[2]}};
        }
    });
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
    const decltype(ElementIndex::elements)& elements;
    std::vector<IndexNode>& nodes;
    CellGridBuilder& grid;
    std::atomic<bool>& missing;  // set when some element has no extent

    // The extent of the leaf of elements begin .. end - 1, each element's fed to the grid too.
    GroupExtent leaf(std::size_t begin, std::size_t end) const {
        GroupExtent extent{};
        bool first = true;
        for (std::size_t k = begin; k < end; ++k) {
            const std::optional<GroupExtent> e = element_extent(elements[k].corners);
            if (!e) {
                missing.store(true, std::memory_order_relaxed);
                continue;
            }
            extent = first ? *e : combine(extent, *e);
            first = false;
            grid.add(k, *e);
        }
        return extent;
    }

    // The ends of the children's ranges, at most lane_count of them; returns how many.
    static int collect(std::size_t first, std::size_t last, std::size_t ends[lane_count]) {
        const std::size_t step = 4 * child_leaves((last - first + 3) / 4);
        int count = 0;
        for (std::size_t begin = first; begin < last; begin += step) ends[count++] = std::min(last, begin + step);
        return count;
    }

    // The nodes of the subtree over a range of more than four elements, its own among them. The
    // shape depends on the length alone: children of `step` elements and the rest in a last one.
    static std::size_t node_count(std::size_t length) {
        const std::size_t step = 4 * child_leaves((length + 3) / 4);
        const std::size_t full = length / step, rest = length % step;
        std::size_t count = 1;
        if (step > 4) count += full * node_count(step);
        if (rest > 4) count += node_count(rest);
        return count;
    }

    // Fills node `slot` for the range; its children that are nodes take the slots from `next` on,
    // side by side, and their subtrees the slots after them, child by child: the order in which a
    // depth-first build would append them. Down to `parallel_depth` levels the children are built
    // on threads of their own (the threads shared out among them), each writing only its slots.
    GroupExtent build(std::size_t slot, std::size_t first, std::size_t last, std::size_t next, int threads,
                      int parallel_depth) {
        std::size_t ends[lane_count];
        const int count = collect(first, last, ends);
        std::size_t child_slot[lane_count], child_next[lane_count];
        std::size_t after = next;
        for (int c = 0; c < count; ++c) {
            const std::size_t begin = c == 0 ? first : ends[c - 1];
            if (ends[c] - begin > 4) child_slot[c] = after++;
        }
        for (int c = 0; c < count; ++c) {
            const std::size_t begin = c == 0 ? first : ends[c - 1];
            const std::size_t end = ends[c];
            if (end - begin > 4) {
                child_next[c] = after;
                after += node_count(end - begin) - 1;
            }
        }
        GroupExtent child[lane_count];
        const auto build_child = [&](std::size_t c) {
            const std::size_t begin = c == 0 ? first : ends[c - 1];
            const std::size_t end = ends[c];
            if (end - begin > 4) {
                child[c] =
                    build(child_slot[c], begin, end, child_next[c], std::max(1, threads / count), parallel_depth - 1);
            } else {
                child[c] = leaf(begin, end);
            }
        };
        if (parallel_depth > 0) {
            parallel_for(static_cast<std::size_t>(count), threads, build_child);
        } else {
            for (int c = 0; c < count; ++c) build_child(static_cast<std::size_t>(c));
        }
        IndexNode node{};
        node.count = count;
        GroupExtent extent{};
        for (int c = 0; c < count; ++c) {
            const std::size_t begin = c == 0 ? first : ends[c - 1];
            node.child[c] =
                ends[c] - begin > 4 ? static_cast<std::int32_t>(child_slot[c]) : ~static_cast<std::int32_t>(begin / 4);
            set_lane(node.bounds, c, group_bound(child[c]));
            extent = c == 0 ? child[c] : combine(extent, child[c]);
        }
        nodes[slot] = node;
        return extent;
    }
};

}  // namespace

ElementIndex build_element_index(const Mesh& mesh, int threads) {
    if (threads <= 0) threads = usable_cores();
    ElementIndex index;
    const auto ne = static_cast<std::size_t>(std::max(mesh.ne, 0));
    // Each chunk of element numbers sorts its own into those that may have a bound (every corner
    // within the bounded range) and the always-examined; the chunks are then joined in order,
    // which keeps both in element order. Whether a candidate has a bound is settled once its
    // extent is computed, in the order of the keys.
    struct Gathered {
        std::vector<std::int32_t> candidates;  // element numbers
        std::vector<float> centres;            // x, y of each one's box
        std::vector<std::int32_t> always;
        float xlo = 0.0f, xhi = 0.0f, ylo = 0.0f, yhi = 0.0f;  // of the corners of the candidates
    };
    std::vector<Gathered> parts(chunk_count(ne));
    for_chunks(ne, threads, [&](std::size_t begin, std::size_t end, std::size_t c) {
        Gathered& g = parts[c];
        g.candidates.reserve(end - begin);
        g.centres.reserve(2 * (end - begin));
        for (std::size_t at = begin; at < end; ++at) {
            const auto j = static_cast<std::int32_t>(at + 1);
            const MeshElement m = mesh_element(mesh, j);
            if (is_flat(m.corners)) continue;
            if (!within_bounded_range(m.corners)) {
                g.always.push_back(j);
                continue;
            }
            const Corners& k = m.corners;
            const float lo_x = std::min(std::min(k.x1, k.x2), k.x3), hi_x = std::max(std::max(k.x1, k.x2), k.x3);
            const float lo_y = std::min(std::min(k.y1, k.y2), k.y3), hi_y = std::max(std::max(k.y1, k.y2), k.y3);
            const bool first = g.candidates.empty();
            g.xlo = first ? lo_x : std::min(g.xlo, lo_x);
            g.xhi = first ? hi_x : std::max(g.xhi, hi_x);
            g.ylo = first ? lo_y : std::min(g.ylo, lo_y);
            g.yhi = first ? hi_y : std::max(g.yhi, hi_y);
            g.candidates.push_back(j);
            g.centres.push_back(centre(lo_x, hi_x));
            g.centres.push_back(centre(lo_y, hi_y));
        }
    });
    auto& elements = index.elements;
    std::vector<std::int32_t> always;
    float xlo = 0.0f, xhi = 0.0f, ylo = 0.0f, yhi = 0.0f;
    // Where each chunk's bounded elements start in element order.
    std::vector<std::size_t> part_start(parts.size() + 1, 0);
    for (std::size_t c = 0; c < parts.size(); ++c) {
        const Gathered& g = parts[c];
        if (!g.candidates.empty()) {
            const bool first = part_start[c] == 0;
            xlo = first ? g.xlo : std::min(xlo, g.xlo);
            xhi = first ? g.xhi : std::max(xhi, g.xhi);
            ylo = first ? g.ylo : std::min(ylo, g.ylo);
            yhi = first ? g.yhi : std::max(yhi, g.yhi);
        }
        part_start[c + 1] = part_start[c] + g.candidates.size();
        always.insert(always.end(), g.always.begin(), g.always.end());
    }
    const std::size_t candidates = part_start.back();
    // Every slot is written below: the candidates in key order, then the always-examined.
    elements.resize(candidates + always.size());
    if (candidates > 0) {
        constexpr float top = static_cast<float>((1u << key_bits) - 1);
        const float xscale = top / (xhi - xlo), yscale = top / (yhi - ylo);
        std::vector<Keyed> order(candidates);
        parallel_for(parts.size(), threads, [&](std::size_t c) {
            Gathered& g = parts[c];
            for (std::size_t i = 0; i < g.candidates.size(); ++i) {
                const std::uint32_t key = spread_bits(quantize(g.centres[2 * i], xlo, xscale)) |
                                          (spread_bits(quantize(g.centres[2 * i + 1], ylo, yscale)) << 1);
                order[part_start[c] + i] = (Keyed{key} << 32) | static_cast<std::uint32_t>(g.candidates[i]);
            }
            g = Gathered{};
        });
        radix_sort(order, threads);
        place_in_order(elements, mesh, order, threads);
    }
    for (std::size_t k = 0; k < always.size(); ++k) {
        const MeshElement m = mesh_element(mesh, always[k]);
        elements[candidates + k] = {m.corners, always[k], {m.nodes[0], m.nodes[1], m.nodes[2]}};
    }

    // The tree of groups over the candidates, each element's extent computed at its leaf and fed
    // to the grid there; false when some candidate has no extent.
    std::size_t bounded = candidates;
    std::optional<CellGridBuilder> grid;
    const auto build_groups = [&] {
        // The box of the candidates holds every bounded element, which is all the grid asks of it.
        grid.emplace(xlo, xhi, ylo, yhi, bounded);
        std::atomic<bool> missing{false};
        index.nodes.resize(bounded > 0 ? TreeBuilder::node_count(bounded) : 0);
        if (bounded > 0) TreeBuilder{elements, index.nodes, *grid, missing}.build(0, 0, bounded, 1, threads, 2);
        return !missing.load();
    };
    if (!build_groups()) {
        // The candidates without an extent (slivers and the like, rare) join the always-examined,
        // which follow the bounded; the others keep their order, and the groups are built again.
        std::vector<CachedElement> unbounded;
        std::size_t kept = 0;
        for (std::size_t k = 0; k < candidates; ++k) {
            if (element_extent(elements[k].corners)) {
                elements[kept++] = elements[k];
            } else {
                unbounded.push_back(elements[k]);
            }
        }
        std::copy(unbounded.begin(), unbounded.end(), elements.begin() + static_cast<std::ptrdiff_t>(kept));
        bounded = kept;
        build_groups();
    }
    index.bounded = static_cast<std::int32_t>(bounded);
    index.grid = grid->finish(threads);
    return index;
}

std::size_t index_bytes(const ElementIndex& index) {
    return index.elements.capacity() * sizeof(CachedElement) + index.nodes.capacity() * sizeof(IndexNode) +
           grid_bytes(index.grid) + sizeof(ElementIndex);
}

}  // namespace tides
