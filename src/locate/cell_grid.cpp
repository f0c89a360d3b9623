// Building the cell grid of cell_grid.h: a certificate for every element as it comes (one that
// fails goes on the unlisted few; too many of them and there is no grid), then five stages: the
// top cells that elements too wide to list cover, the elements of each top cell, the sub-cells
// of each (about one median element size across, fewer when the top cell holds few elements),
// the elements that would be listed in too many sub-cells (the wide members of their top cells),
// and the lists and wide members, in slot order. Sizes only shape the grid; the listing follows
// the cell computation of cell_at exactly, which is what exactness rests on.
#include "locate/cell_grid.h"

#include "parallel/parallel_for.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>

namespace tides {
namespace {

constexpr std::size_t most_unlisted = 64;
constexpr std::int64_t most_tops = 9;      // top cells an element may be a member of
constexpr std::int32_t most_cells = 9;     // sub-cells an element may be listed in, over its top cells
constexpr std::size_t most_wide = 64;      // wide members a top cell may keep for its cells to examine
constexpr float cell_per_element = 1.0f;   // sub-cell side over the median element size
constexpr std::size_t top_chunk = 64;      // top cells to a task
constexpr std::int64_t most_sampled = 63;  // member sizes a top cell's median is taken from
constexpr std::size_t slot_run = 16384;    // elements to a task

// floor(q) held to [lo, hi], lo >= 0; above lo, truncation is the floor, as in cell_at.
std::int32_t floor_within(float q, std::int32_t lo, std::int32_t hi) {
    if (!(q >= static_cast<float>(lo))) return lo;
    if (q >= static_cast<float>(hi)) return hi;
    return static_cast<std::int32_t>(q);
}

// Rectangles of cells [c0, c1] x [r0, r1] counted in a difference array of rows of `width`
// (one more than the cells across, and one more row), summed in place once all are in: then an
// entry is the number of rectangles holding its cell.
void add_rectangle(std::vector<std::int32_t>& d, std::size_t width, std::int32_t c0, std::int32_t c1, std::int32_t r0,
                   std::int32_t r1) {
    const auto at = [&](std::int32_t c, std::int32_t r) {
        return static_cast<std::size_t>(r) * width + static_cast<std::size_t>(c);
    };
    ++d[at(c0, r0)];
    --d[at(c1 + 1, r0)];
    --d[at(c0, r1 + 1)];
    ++d[at(c1 + 1, r1 + 1)];
}

void sum_rectangles(std::vector<std::int32_t>& d, std::size_t width, std::size_t height) {
    for (std::size_t r = 0; r < height; ++r) {
        for (std::size_t c = 1; c < width; ++c) d[r * width + c] += d[r * width + c - 1];
    }
    for (std::size_t r = 1; r < height; ++r) {
        for (std::size_t c = 0; c < width; ++c) d[r * width + c] += d[(r - 1) * width + c];
    }
}

}  // namespace

CellGridBuilder::CellGridBuilder(float x0, float x1, float y0, float y1, std::size_t count) {
    const float w = x1 - x0, h = y1 - y0;
    // A position on the grid lies within w (1 + 8u) of x0 and within h (1 + 8u) of y0, and so does
    // every element: t_max = (w, h) (1 + 2^-10) over the element's true sides, rounded up.
    w_up_ = w * (1.0f + 0x1p-10f);
    h_up_ = h * (1.0f + 0x1p-10f);
    const float top_side = std::sqrt(w * h / static_cast<float>(std::max<std::size_t>(1, count / 256)));
    // A mesh of no extent (every element a point, or all on one line) gives 0 / 0: one column.
    auto cells = [](float q) { return q >= 1.0f ? static_cast<std::int32_t>(std::min(q, 2048.0f)) : 1; };
    grid_.columns = cells(std::ceil(w / top_side));
    grid_.rows = cells(std::ceil(h / top_side));
    grid_.x0 = x0;
    grid_.y0 = y0;
    grid_.inv_x = static_cast<float>(grid_.columns) / w;
    grid_.inv_y = static_cast<float>(grid_.rows) / h;
    spans_.resize(count);
    listed_.resize(count);
}

void CellGridBuilder::add(std::size_t slot, const GroupExtent& e) {
    // The largest dx/W and dy/H on the grid, rounded up (the sides from below).
    const float side_x = (e.hi[0] - e.lo[0]) * (1.0f - 0x1p-14f), side_y = (e.hi[1] - e.lo[1]) * (1.0f - 0x1p-14f);
    const float tx = (w_up_ / side_x) * (1.0f + 0x1p-14f), ty = (h_up_ / side_y) * (1.0f + 0x1p-14f);
    const float t1 = std::min(tx, ty), t2 = std::max(tx, ty);
    const ReachPoint points[3] = {{widening, widening, widening}, {t1, t1, t1}, {t2, tx, ty}};
    const bool certified = index_reaches(e, points, 3, certified_below);
    listed_[slot] = certified ? 1 : 0;
    // The widened box, rounded outward, in the units cell_at computes.
    const float dx = widening * e.width[0], dy = widening * e.width[1];  // >= rho W, rho H
    const CellGrid& g = grid_;
    spans_[slot] = {(step_down(e.lo[0] - dx) - g.x0) * g.inv_x, (step_up(e.hi[0] + dx) - g.x0) * g.inv_x,
                    (step_down(e.lo[1] - dy) - g.y0) * g.inv_y, (step_up(e.hi[1] + dy) - g.y0) * g.inv_y,
                    std::max(e.width[0] * g.inv_x, e.width[1] * g.inv_y)};
}

inline CellGridBuilder::CellRange CellGridBuilder::top_range(const Span& s) const {
    return {floor_within(s.lo_x, 0, grid_.columns - 1), floor_within(s.hi_x, 0, grid_.columns - 1),
            floor_within(s.lo_y, 0, grid_.rows - 1), floor_within(s.hi_y, 0, grid_.rows - 1)};
}

inline CellGridBuilder::CellRange CellGridBuilder::sub_range(const Span& s, std::size_t t) const {
    const auto columns = static_cast<std::size_t>(grid_.columns);
    const std::int32_t side = std::int32_t{1} << grid_.tops[t].shift;
    const auto column = static_cast<std::int32_t>(t % columns), row = static_cast<std::int32_t>(t / columns);
    const float scale = static_cast<float>(side);
    const std::int32_t lo_c = column * side, lo_r = row * side;
    return {floor_within(s.lo_x * scale, lo_c, lo_c + side - 1) - lo_c,
            floor_within(s.hi_x * scale, lo_c, lo_c + side - 1) - lo_c,
            floor_within(s.lo_y * scale, lo_r, lo_r + side - 1) - lo_r,
            floor_within(s.hi_y * scale, lo_r, lo_r + side - 1) - lo_r};
}

// An element whose widened box meets more than a few top cells is listed in none: the top cells
// it meets are marked covered instead (by a difference array, so in time independent of how many
// it meets), and positions there go on to the tree. By top cell, row by row in rows one longer
// than the columns: above 0 when covered.
std::vector<std::int32_t> CellGridBuilder::cover_tops_of_wide_elements() {
    const auto columns = static_cast<std::size_t>(grid_.columns);
    std::vector<std::int32_t> covered_tops((columns + 1) * (static_cast<std::size_t>(grid_.rows) + 1), 0);
    for (std::size_t k = 0; k < spans_.size(); ++k) {
        if (!listed_[k]) continue;
        const CellRange m = top_range(spans_[k]);
        if (std::int64_t{m.c1 - m.c0 + 1} * (m.r1 - m.r0 + 1) <= most_tops) continue;
        listed_[k] = 0;
        add_rectangle(covered_tops, columns + 1, m.c0, m.c1, m.r0, m.r1);
    }
    sum_rectangles(covered_tops, columns + 1, static_cast<std::size_t>(grid_.rows) + 1);
    return covered_tops;
}

// By counting: every listed element with every top cell its widened box meets, in slot order.
// Each run of slots counts its own on a thread, the places of each top cell's members follow in
// slot order (run after run), and each run puts its members in their places.
CellGridBuilder::TopMembers CellGridBuilder::list_top_members(int threads) const {
    const auto columns = static_cast<std::size_t>(grid_.columns);
    const std::size_t tops = columns * static_cast<std::size_t>(grid_.rows);
    const std::size_t n = spans_.size(), runs = (n + slot_run - 1) / slot_run;
    auto for_each_top = [&](std::size_t run, auto visit) {
        for (std::size_t k = run * slot_run; k < std::min(n, (run + 1) * slot_run); ++k) {
            if (!listed_[k]) continue;
            const CellRange m = top_range(spans_[k]);
            for (std::int32_t r = m.r0; r <= m.r1; ++r) {
                for (std::int32_t c = m.c0; c <= m.c1; ++c) {
                    visit(k, static_cast<std::size_t>(r) * columns + static_cast<std::size_t>(c));
                }
            }
        }
    };
    // at[run * tops + t]: first the members of top cell t in the run, then where they go.
    std::vector<std::size_t> at(runs * tops, 0);
    std::vector<std::vector<std::int32_t>> spanning(runs);
    parallel_for(runs, threads, [&](std::size_t run) {
        std::size_t* count = at.data() + run * tops;
        std::size_t last = SIZE_MAX;  // the slot last seen, to note each one meeting two top cells once
        for_each_top(run, [&](std::size_t k, std::size_t t) {
            ++count[t];
            if (k == last && (spanning[run].empty() || spanning[run].back() != static_cast<std::int32_t>(k))) {
                spanning[run].push_back(static_cast<std::int32_t>(k));
            }
            last = k;
        });
    });
    TopMembers out;
    for (const auto& run : spanning) out.spanning.insert(out.spanning.end(), run.begin(), run.end());
    out.start.assign(tops + 1, 0);
    for (std::size_t t = 0; t < tops; ++t) {
        std::size_t place = out.start[t];
        for (std::size_t run = 0; run < runs; ++run) {
            const std::size_t count = at[run * tops + t];
            at[run * tops + t] = place;
            place += count;
        }
        out.start[t + 1] = place;
    }
    out.members.resize(out.start[tops]);
    parallel_for(runs, threads, [&](std::size_t run) {
        std::size_t* fill = at.data() + run * tops;
        for_each_top(run, [&](std::size_t k, std::size_t t) { out.members[fill[t]++] = static_cast<std::int32_t>(k); });
    });
    return out;
}

// Sub-cells: about one median element across (the median of a sample), but on average at least
// two elements a cell. Lays out the cells of every top cell, row by row, one top cell after the
// other; false when they would be too many to number.
bool CellGridBuilder::shape_sub_cells(const TopMembers& m, int threads) {
    const std::size_t tops = m.start.size() - 1;
    grid_.tops.resize(tops);
    parallel_for((tops + top_chunk - 1) / top_chunk, threads, [&](std::size_t chunk) {
        std::vector<float> sizes;
        for (std::size_t t = chunk * top_chunk; t < std::min(tops, (chunk + 1) * top_chunk); ++t) {
            const auto count = static_cast<std::int64_t>(m.start[t + 1] - m.start[t]);
            std::int32_t shift = 0;
            if (count > 0) {
                // The median of at most most_sampled members spread evenly over the top cell's
                // (in slot order, which is the order of the curve through them).
                const std::int64_t sampled = std::min<std::int64_t>(count, most_sampled);
                sizes.clear();
                for (std::int64_t j = 0; j < sampled; ++j) {
                    const auto i = m.start[t] + static_cast<std::size_t>(j * count / sampled);
                    sizes.push_back(spans_[static_cast<std::size_t>(m.members[i])].size);
                }
                std::nth_element(sizes.begin(), sizes.begin() + sampled / 2, sizes.end());
                const float target = 1.0f / (cell_per_element * sizes[static_cast<std::size_t>(sampled / 2)]);
                while (shift < 10 && static_cast<float>(2 << shift) <= target * 1.41421356f) ++shift;
                while (shift > 0 && (std::int64_t{1} << (2 * shift)) > count / 2 + 1) --shift;
            }
            grid_.tops[t].shift = shift;
        }
    });
    std::size_t cell_total = 0;
    for (TopCell& top : grid_.tops) {
        top.first_cell = static_cast<std::int32_t>(std::min<std::size_t>(cell_total, INT32_MAX));
        cell_total += std::size_t{1} << (2 * top.shift);
    }
    if (cell_total > static_cast<std::size_t>(INT32_MAX)) return false;  // beyond any real mesh
    grid_.cells.resize(cell_total);
    return true;
}

// An element that would be listed in more than a few sub-cells in all is a wide member of its top
// cells instead, so that the lists hold at most most_cells entries an element. By slot: 1 for
// such an element, 0 for another that meets several top cells; an element of one top cell is
// left at 2, settled with the sub-cells of its top cell when its lists are filled.
std::vector<char> CellGridBuilder::find_covering_elements(const TopMembers& tops, int threads) const {
    const auto columns = static_cast<std::size_t>(grid_.columns);
    std::vector<char> covering(spans_.size(), 2);
    const std::vector<std::int32_t>& spanning = tops.spanning;
    const std::size_t n = spanning.size();
    constexpr std::size_t element_chunk = 16384;
    parallel_for((n + element_chunk - 1) / element_chunk, threads, [&](std::size_t chunk) {
        for (std::size_t i = chunk * element_chunk; i < std::min(n, (chunk + 1) * element_chunk); ++i) {
            const auto k = static_cast<std::size_t>(spanning[i]);
            const CellRange m = top_range(spans_[k]);
            std::int32_t cells_met = 0;  // at most 2^20 a top cell, and most_tops top cells
            for (std::int32_t r = m.r0; r <= m.r1; ++r) {
                for (std::int32_t c = m.c0; c <= m.c1; ++c) {
                    const CellRange sub =
                        sub_range(spans_[k], static_cast<std::size_t>(r) * columns + static_cast<std::size_t>(c));
                    cells_met += (sub.c1 - sub.c0 + 1) * (sub.r1 - sub.r0 + 1);
                }
            }
            covering[k] = cells_met > most_cells ? 1 : 0;
        }
    });
    return covering;
}

// The lists of each run of top cells on its own thread, each run with an overflow of its own,
// then joined; false when the overflow would be too long to number.
bool CellGridBuilder::fill_lists(const TopMembers& m, const std::vector<std::int32_t>& covered_tops,
                                 const std::vector<char>& covering, int threads) {
    CellGrid& grid = grid_;
    const auto columns = static_cast<std::size_t>(grid.columns);
    const std::size_t tops = grid.tops.size();
    const std::size_t chunks = (tops + top_chunk - 1) / top_chunk;
    std::vector<std::vector<std::int32_t>> overflows(chunks);
    parallel_for(chunks, threads, [&](std::size_t chunk) {
        std::vector<std::int32_t>& overflow = overflows[chunk];
        std::vector<std::int32_t> counts, lists, at, covered, wide;
        std::vector<CellRange> ranges;
        std::vector<char> is_wide;
        for (std::size_t t = chunk * top_chunk; t < std::min(tops, (chunk + 1) * top_chunk); ++t) {
            const std::int32_t side = std::int32_t{1} << grid.tops[t].shift;
            const auto cells = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
            // Each member's sub-cells, found once for both passes over the members.
            const std::size_t first = m.start[t], members = m.start[t + 1] - first;
            ranges.resize(members);
            is_wide.resize(members);
            std::size_t wide_members = 0;
            for (std::size_t i = 0; i < members; ++i) {
                const auto k = static_cast<std::size_t>(m.members[first + i]);
                const CellRange& sub = ranges[i] = sub_range(spans_[k], t);
                const std::int32_t cells_met = (sub.c1 - sub.c0 + 1) * (sub.r1 - sub.r0 + 1);
                is_wide[i] = covering[k] == 2 ? cells_met > most_cells : covering[k] == 1;
                wide_members += is_wide[i] ? 1 : 0;
            }
            const auto visit = [&](std::size_t i, auto&& act) {
                const CellRange& sub = ranges[i];
                for (std::int32_t r = sub.r0; r <= sub.r1; ++r) {
                    for (std::int32_t c = sub.c0; c <= sub.c1; ++c) act(static_cast<std::size_t>(r * side + c));
                }
            };
            const auto side_cells = static_cast<std::size_t>(side);
            covered.assign((side_cells + 1) * (side_cells + 1), 0);
            const std::size_t top_column = t % columns, top_row = t / columns;
            if (covered_tops[top_row * (columns + 1) + top_column] > 0) {
                add_rectangle(covered, side_cells + 1, 0, side - 1, 0, side - 1);
            }
            counts.assign(cells + 1, 0);
            wide.assign(covered.size(), 0);
            // A few wide members are examined with the cells they meet; more cover those cells.
            const bool keep_wide = wide_members <= most_wide;
            TopCell& top = grid.tops[t];
            top.first_wide = static_cast<std::int32_t>(overflow.size());
            top.wide_count = keep_wide ? static_cast<std::int32_t>(wide_members) : 0;
            for (std::size_t i = 0; i < members; ++i) {
                const std::int32_t k = m.members[first + i];
                if (is_wide[i]) {
                    const CellRange& sub = ranges[i];
                    add_rectangle(keep_wide ? wide : covered, side_cells + 1, sub.c0, sub.c1, sub.r0, sub.r1);
                    if (keep_wide) overflow.push_back(k);
                    continue;
                }
                visit(i, [&](std::size_t cell) { ++counts[cell + 1]; });
            }
            sum_rectangles(covered, side_cells + 1, side_cells + 1);
            if (wide_members > 0 && keep_wide) sum_rectangles(wide, side_cells + 1, side_cells + 1);
            for (std::size_t c = 0; c < cells; ++c) counts[c + 1] += counts[c];
            lists.resize(static_cast<std::size_t>(counts[cells]));
            at.assign(counts.begin(), counts.end() - 1);
            for (std::size_t i = 0; i < members; ++i) {
                const std::int32_t k = m.members[first + i];
                if (is_wide[i]) continue;
                visit(i, [&](std::size_t cell) { lists[static_cast<std::size_t>(at[cell]++)] = k; });
            }
            for (std::size_t c = 0; c < cells; ++c) {
                CellList list{};
                list.count = counts[c + 1] - counts[c];
                const std::int32_t* from = lists.data() + counts[c];
                constexpr std::int32_t last = inline_slots - 1;
                if (list.count <= inline_slots) {
                    std::copy(from, from + list.count, list.slot);
                } else {
                    std::copy(from, from + last, list.slot);
                    list.slot[last] = static_cast<std::int32_t>(overflow.size());
                    overflow.insert(overflow.end(), from + last, from + list.count);
                }
                const std::size_t r = c / side_cells, col = c % side_cells;
                const std::size_t at_cell = r * (side_cells + 1) + col;
                list.covered = covered[at_cell] > 0 ? cell_covered
                               : wide[at_cell] > 0  ? cell_with_wide
                                                    : cell_certified;
                grid.cells[static_cast<std::size_t>(grid.tops[t].first_cell) + c] = list;
            }
        }
    });
    return join_overflows(overflows);
}

// The runs' overflows joined in order, and their cells' references moved along; false when the
// overflow would be too long to number.
bool CellGridBuilder::join_overflows(std::vector<std::vector<std::int32_t>>& overflows) {
    CellGrid& grid = grid_;
    const std::size_t tops = grid.tops.size();
    const std::size_t chunks = overflows.size();
    std::size_t overflow_total = 0;
    for (const auto& o : overflows) overflow_total += o.size();
    if (overflow_total > static_cast<std::size_t>(INT32_MAX)) return false;
    grid.overflow.reserve(overflow_total);
    for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
        const auto base = static_cast<std::int32_t>(grid.overflow.size());
        grid.overflow.insert(grid.overflow.end(), overflows[chunk].begin(), overflows[chunk].end());
        std::vector<std::int32_t>().swap(overflows[chunk]);
        if (base == 0) continue;
        const std::size_t first = static_cast<std::size_t>(grid.tops[chunk * top_chunk].first_cell);
        const std::size_t end = (chunk + 1) * top_chunk < tops
                                    ? static_cast<std::size_t>(grid.tops[(chunk + 1) * top_chunk].first_cell)
                                    : grid.cells.size();
        for (std::size_t c = first; c < end; ++c) {
            if (grid.cells[c].count > inline_slots) grid.cells[c].slot[inline_slots - 1] += base;
        }
        for (std::size_t t = chunk * top_chunk; t < std::min(tops, (chunk + 1) * top_chunk); ++t) {
            grid.tops[t].first_wide += base;
        }
    }
    return true;
}

// The elements that fail their certificate go on the unlisted few (too many of them and there is
// no grid); then the stages in their order, each over what the ones before it settled.
CellGrid CellGridBuilder::finish(int threads) {
    for (std::size_t k = 0; k < listed_.size(); ++k) {
        if (!listed_[k]) grid_.unlisted.push_back(static_cast<std::int32_t>(k));
    }
    if (spans_.empty() || grid_.unlisted.size() > most_unlisted) return CellGrid{};
    const std::vector<std::int32_t> covered_tops = cover_tops_of_wide_elements();
    const TopMembers tops = list_top_members(threads);
    if (!shape_sub_cells(tops, threads)) return CellGrid{};
    const std::vector<char> covering = find_covering_elements(tops, threads);
    if (!fill_lists(tops, covered_tops, covering, threads)) return CellGrid{};
    return std::move(grid_);
}

std::size_t grid_bytes(const CellGrid& grid) {
    return grid.tops.capacity() * sizeof(TopCell) + grid.cells.capacity() * sizeof(CellList) +
           (grid.overflow.capacity() + grid.unlisted.capacity()) * sizeof(std::int32_t);
}

}  // namespace tides
