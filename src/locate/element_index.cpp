// The search of the element index. The scan keeps the first element of strictly smallest index
// below 1.0E25, so its choice is the least (index, element number) pair among the elements whose
// index is below 1.0E25 and not NaN; the search keeps that same least pair among the elements it
// examines, in whatever order. An element it skips lies in a group whose bound exceeded the best
// index at that moment, hence exceeds the final best: it can neither win nor tie. A group whose
// bound equals the best is examined, for a tie may hide in it. All state is local to the search.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "locate/element_index.h"

namespace tides {
namespace {

struct Best {
    float ae = starting_minimum;
    float area = 0.0f;
    std::int32_t number = 0;  // 0 while nothing replaced the starting minimum: no element ties it
    std::int32_t slot = -1;
};

void examine(const ElementIndex& index, std::int32_t first, std::int32_t last, float xo, float yo, Best& best) {
    for (std::int32_t k = first; k < last; ++k) {
        const CachedElement& e = index.elements[static_cast<std::size_t>(k)];
        const Corners& c = e.corners;
        const ProximityIndex p = proximity_index_of(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, xo, yo);
        // A NaN index fails both comparisons.
        if (p.ae < best.ae || (p.ae == best.ae && e.number < best.number)) best = {p.ae, p.area, e.number, k};
    }
}

struct Pending {
    float bound;
    std::int32_t code;
};

// Orders the heap with the least bound on top; a function object, so that the heap inlines it.
struct Farther {
    bool operator()(const Pending& a, const Pending& b) const { return a.bound > b.bound; }
};
constexpr Farther farther{};

// Pending groups, in a buffer on the stack; a search that needs more (the bounds collapse only
// at absurd positions, far beyond any mesh) goes on in a vector of its own.
class PendingList {
public:
    PendingList() = default;
    PendingList(const PendingList&) = delete;
    PendingList& operator=(const PendingList&) = delete;

    bool empty() const { return size_ == 0; }
    Pending* begin() { return data_; }
    Pending* end() { return data_ + size_; }
    void push(Pending p) {
        if (size_ == capacity_) grow();
        data_[size_++] = p;
    }
    Pending pop() { return data_[--size_]; }
    void truncate(std::size_t size) { size_ = size; }

private:
    void grow() {
        std::vector<Pending> larger(2 * capacity_);
        std::copy(data_, data_ + size_, larger.begin());
        spill_.swap(larger);
        data_ = spill_.data();
        capacity_ = spill_.size();
    }

    Pending local_[128];
    Pending* data_ = local_;
    std::size_t size_ = 0, capacity_ = 128;
    std::vector<Pending> spill_;
};

struct Search {
    const ElementIndex& index;
    float xo, yo;
    Best best;
    std::int64_t groups = 0, elements = 0;

    void examine_leaf(std::int32_t code) {
        const std::int32_t first = 4 * ~code;
        const std::int32_t last = first + 4 < index.bounded ? first + 4 : index.bounded;
        examine(index, first, last, xo, yo, best);
        elements += last - first;
    }

    void examine_slots(const std::int32_t* slots, std::int32_t count) {
        for (std::int32_t i = 0; i < count; ++i) prefetch_element(slots[i]);
        for (std::int32_t i = 0; i < count; ++i) examine(index, slots[i], slots[i] + 1, xo, yo, best);
        elements += count;
    }

    // Of a cell's list, only the elements whose widened box holds the position: the others, all
    // certified, have an index of at least tau there (cell_grid.h), so with the best below tau at
    // the end they cannot reach it. The test errs towards examining: bx = fl(xmin - xo) > fl(W~ rho+)
    // with W~ = fl(xmax - xmin) and rho+ = rho (1 + 2^-10) gives an exact distance above
    // W~ rho+ (1 - u) / (1 + u) > rho W.
    void examine_near(const std::int32_t* slots, std::int32_t count) {
        constexpr float reach = widening + widening * 0x1p-10f;
        for (std::int32_t i = 0; i < count; ++i) prefetch_element(slots[i]);
        for (std::int32_t i = 0; i < count; ++i) {
            const Corners& c = index.elements[static_cast<std::size_t>(slots[i])].corners;
            const float xmin = std::min(std::min(c.x1, c.x2), c.x3), xmax = std::max(std::max(c.x1, c.x2), c.x3);
            const float ymin = std::min(std::min(c.y1, c.y2), c.y3), ymax = std::max(std::max(c.y1, c.y2), c.y3);
            if (larger(xmin - xo, xo - xmax) > (xmax - xmin) * reach) continue;
            if (larger(ymin - yo, yo - ymax) > (ymax - ymin) * reach) continue;
            examine(index, slots[i], slots[i] + 1, xo, yo, best);
            ++elements;
        }
    }

    void examine_cell(const CellList& cell, const TopCell& top) {
        constexpr std::int32_t last = inline_slots - 1;
        if (cell.count <= inline_slots) {
            examine_near(cell.slot, cell.count);
        } else {
            examine_near(cell.slot, last);
            examine_near(index.grid.overflow.data() + cell.slot[last], cell.count - last);
        }
        if (cell.covered == cell_with_wide) examine_near(index.grid.overflow.data() + top.first_wide, top.wide_count);
        const auto& unlisted = index.grid.unlisted;
        examine_slots(unlisted.data(), static_cast<std::int32_t>(unlisted.size()));
    }

    void prefetch_element(std::int32_t slot) const {
#if defined(__GNUC__)
        __builtin_prefetch(&index.elements[static_cast<std::size_t>(slot)]);
#else
        (void)slot;
#endif
    }

    // The bounds of a node's children, those above the best already dropped.
    int open(std::int32_t code, Pending out[lane_count]) {
        const IndexNode& node = index.nodes[static_cast<std::size_t>(code)];
        float bound[lane_count];
        lower_bounds(node.bounds, xo, yo, bound);
        groups += node.count;
        int n = 0;
        for (int c = 0; c < node.count; ++c) {
            // Written every time, kept when within the best: no branch to mispredict.
            out[n] = {bound[c], node.child[c]};
            n += bound[c] > best.ae ? 0 : 1;
        }
        return n;
    }

    // Down from a group, always to the nearest child, to the first leaf: a good best early, so
    // that the search proper keeps few groups waiting. Skipping nothing, it changes no result.
    void seed(Pending from) {
        Pending kids[lane_count];
        while (from.code >= 0) {
            const int n = open(from.code, kids);
            if (n == 0) return;
            from = kids[0];
            for (int i = 1; i < n; ++i) {
                if (kids[i].bound < from.bound) from = kids[i];
            }
        }
        examine_leaf(from.code);
    }

    // The groups of a search are far apart in memory: asking for a group's data as soon as it is
    // known to be needed lets the memory fetch several at once instead of one after the other.
    void prefetch(std::int32_t code) const {
#if defined(__GNUC__)
        const bool leaf = code < 0;
        const char* p = leaf ? reinterpret_cast<const char*>(&index.elements[4 * static_cast<std::size_t>(~code)])
                             : reinterpret_cast<const char*>(&index.nodes[static_cast<std::size_t>(code)]);
        const std::size_t bytes = leaf ? 4 * sizeof(CachedElement) : sizeof(IndexNode);
        for (std::size_t line = 0; line < bytes; line += 64) __builtin_prefetch(p + line);
#else
        (void)code;
#endif
    }

    void run() {
        // Every index is >= 0, so a group of bound <= 0 is opened whatever else is found; those
        // are opened first, in any order. The others wait until then.
        PendingList certain, later;
        Pending kids[lane_count];
        certain.push({-std::numeric_limits<float>::infinity(), 0});
        while (!certain.empty()) {
            const Pending p = certain.pop();
            if (p.code < 0) {
                examine_leaf(p.code);
                continue;
            }
            const int n = open(p.code, kids);
            for (int i = 0; i < n; ++i) {
                if (kids[i].bound > 0.0f) {
                    later.push(kids[i]);
                } else {
                    prefetch(kids[i].code);
                    certain.push(kids[i]);
                }
            }
        }
        // Then best first: the group of least bound is opened next, and the search ends as soon
        // as the least bound left exceeds the best index. Of a node's children, the nearest is
        // opened at once when nothing waiting is nearer, which spares the heap half its work.
        if (!later.empty()) {
            const Pending* nearest = later.begin();
            for (const Pending& p : later) {
                if (p.bound < nearest->bound) nearest = &p;
            }
            seed(*nearest);
        }
        Pending* kept = later.begin();
        for (const Pending& p : later) {
            if (!(p.bound > best.ae)) *kept++ = p;
        }
        later.truncate(static_cast<std::size_t>(kept - later.begin()));
        std::make_heap(later.begin(), later.end(), farther);
        Pending next{0.0f, 0};
        bool have_next = false;
        for (;;) {
            if (!have_next) {
                if (later.empty() || later.begin()->bound > best.ae) break;
                std::pop_heap(later.begin(), later.end(), farther);
                next = later.pop();
            }
            have_next = false;
            // Everything waiting is at least as far as `next`.
            if (next.bound > best.ae) break;
            if (next.code < 0) {
                examine_leaf(next.code);
                continue;
            }
            int n = open(next.code, kids);
            // Leaves are examined at once: four indices cost less than a turn through the heap.
            int kept = 0;
            for (int i = 0; i < n; ++i) {
                if (kids[i].code < 0) {
                    if (!(kids[i].bound > best.ae)) examine_leaf(kids[i].code);
                } else {
                    kids[kept++] = kids[i];
                }
            }
            n = kept;
            int nearest = -1;
            for (int i = 0; i < n; ++i) {
                if (nearest < 0 || kids[i].bound < kids[nearest].bound) nearest = i;
            }
            for (int i = 0; i < n; ++i) {
                if (i == nearest && (later.empty() || !(later.begin()->bound < kids[i].bound))) {
                    next = kids[i];
                    have_next = true;
                } else {
                    later.push(kids[i]);
                    std::push_heap(later.begin(), later.end(), farther);
                }
            }
        }
    }
};

}  // namespace

bool locate_by_index(const ElementIndex& index, float xo, float yo, ElementChoice& choice, SearchCounts* counts) {
    // At a position that is not finite, a1 of every element is +-inf or NaN (xo - x3 or y3 - yo is,
    // and nothing in the expression brings it back), so s and then the index are +inf or NaN:
    // nothing can replace the starting minimum.
    if (!(std::isfinite(xo) && std::isfinite(yo))) {
        choice.aemin = starting_minimum;
        return false;
    }
    Search search{index, xo, yo, Best{}};
    const auto total = static_cast<std::int32_t>(index.elements.size());
    examine(index, index.bounded, total, xo, yo, search.best);
    search.elements = total - index.bounded;
    const CellAt at = index.grid.columns > 0 ? cell_at(index.grid, xo, yo) : CellAt{nullptr, nullptr};
    const CellList* cell = at.cell;
    if (cell != nullptr) search.examine_cell(*cell, *at.top);
    // Below the grid's certified level, no element off the list of a cell that is not covered (nor
    // off its top cell's wide members, where they meet it) can reach or tie the best.
    const bool certified = cell != nullptr && cell->covered != cell_covered && search.best.ae < certified_below;
    if (!certified && !index.nodes.empty()) search.run();
    if (counts != nullptr) {
        counts->groups += search.groups;
        counts->elements += search.elements;
    }

    const Best& best = search.best;
    choice.aemin = best.ae;
    if (best.slot < 0) return false;
    const CachedElement& e = index.elements[static_cast<std::size_t>(best.slot)];
    choice.nne = best.number;
    choice.area = best.area;
    choice.n1 = e.nodes[0];
    choice.n2 = e.nodes[1];
    choice.n3 = e.nodes[2];
    return true;
}

}  // namespace tides
