// A grid over the mesh that answers most positions inside it from one short list, with a
// certificate that no element off the list can win. The grid has top cells of one size and, in
// each, sub-cells sized to the elements there (a power-of-two split). An element is listed in every
// sub-cell that its box, widened by rho = 2^-7 of its width and height, meets, unless that makes
// more than a few (nine sub-cells). An element that meets more than nine top cells is listed
// nowhere and marks every one of those top cells covered instead. One that meets fewer but more
// than nine sub-cells is a wide member of each top cell it meets: the sub-cells it meets examine
// their top cell's wide members (with the same test of the widened box as their lists), or, in a
// top cell with more than 64 wide members, are covered. So the lists hold at most nine entries an
// element, each element is a member of at most nine top cells, each top cell has at most 64 wide
// members, and memory stays linear in the elements however large some are. A covered cell gives
// no certificate: its positions go on to the tree, which bounds or examines every element anyway.
// At a position in a sub-cell that is not covered, an element neither listed there nor a wide
// member of its top cell meeting it has its widened box apart from the position, so the position
// lies beyond its box by more than rho W in x or rho H in y. In the terms of element_bound.h, with
// tx = dx/W, ty = dy/H, t = max(tx, ty) > rho, Dx <= W (1 + tx), Dy <= H (1 + ty), k = W H / |l|,
//     computed index >= f = (1-u)^4 (1 - e_l) 2t
//                          - (2u + e_l + 2g k ((1 + tx) + (1 + ty) + (1 + tx)(1 + ty)) + 2^-40).
// On the grid tx <= Tx and ty <= Ty (the mesh's box over the element's sides). At a given t the
// worst case is tx = min(t, Tx), ty = min(t, Ty), and along t that bound is concave up to
// min(Tx, Ty) and linear beyond, so on [rho, max(Tx, Ty)] it is least at rho, at min(Tx, Ty) or at
// max(Tx, Ty). The build keeps an element in the grid only if f is at least tau = 2^-10 at those
// three points; the few that fail are examined with every list. So when the best index on the
// list (and the few) is below tau, no element off it can reach or tie it, and the answer is
// exact; otherwise the search goes on in the tree, from that best. The same holds for a listed
// element whose widened box does not hold the position, so those need no examination either.
//
// Which cell a position falls in is computed in floats, q = fl(fl(x - x0) * inv), top column
// floor(q), sub-column floor(q r) - column r (q r exact, r a power of two). Both are
// non-decreasing in x, and the build lists an element in the cells that the same computation
// gives for the ends of its widened box, and marks covered (or examining the wide members), for an
// element too large to list, the very cells that computation gives: so an element not listed in
// the position's cell, when it is not covered, and not a wide member examined there, has its
// widened box wholly on one side of the position, however the rounding fell.
#pragma once

#include <cstdint>
#include <vector>

#include "locate/element_bound.h"
#include "parallel/unset_allocator.h"

namespace tides {

inline constexpr std::int32_t inline_slots = 14;

// The elements listed in a sub-cell, held in one cache line: up to fourteen slots inline, a
// longer list continued in the grid's overflow. A cell that a wide member of its top cell meets
// examines the top cell's wide members too; a cell that an element too large for that meets is
// covered: its list gives no certificate, and a position there goes on to the tree.
struct alignas(64) CellList {
    std::int32_t count;
    std::int32_t covered;             // cell_certified, cell_with_wide or cell_covered
    std::int32_t slot[inline_slots];  // the last starts the rest in overflow when count > inline_slots
};

inline constexpr std::int32_t cell_certified = 0;  // the list certifies the cell
inline constexpr std::int32_t cell_with_wide = 1;  // the list and its top cell's wide members do
inline constexpr std::int32_t cell_covered = 2;    // no certificate

struct TopCell {
    std::int32_t first_cell;  // of its sub-cells, row by row
    std::int32_t shift;       // 2^shift sub-cells along each side
    std::int32_t first_wide;  // its wide members: overflow[first_wide] .. overflow[first_wide + wide_count - 1]
    std::int32_t wide_count;
};

struct CellGrid {
    float x0 = 0.0f, y0 = 0.0f, inv_x = 0.0f, inv_y = 0.0f;
    std::int32_t columns = 0, rows = 0;  // 0: no grid
    std::vector<TopCell> tops;
    std::vector<CellList, UnsetAllocator<CellList>> cells;  // every one written as the lists are filled
    std::vector<std::int32_t> overflow;
    std::vector<std::int32_t> unlisted;  // slots of the bounded elements without a certificate
};

inline constexpr float certified_below = 0x1p-10f;  // tau
inline constexpr float widening = 0x1p-7f;          // rho

// Takes the bounded elements, each by its slot (from any threads, one call a slot), then lays out
// the grid, on up to `threads` threads: the same grid whatever their number.
class CellGridBuilder {
public:
    // The box of the corners of the `count` elements that will be added.
    CellGridBuilder(float x0, float x1, float y0, float y1, std::size_t count);
    void add(std::size_t slot, const GroupExtent& extent);
    CellGrid finish(int threads);

private:
    struct Span {
        float lo_x, hi_x, lo_y, hi_y;  // ends of the widened box, in top-cell units
        float size;                    // the larger side, in top-cell units (only shapes the grid)
    };
    struct CellRange {
        std::int32_t c0, c1, r0, r1;  // columns c0 .. c1 of rows r0 .. r1
    };
    // The listed elements meeting each top cell, in slot order: those of top cell t are
    // members[start[t]] .. members[start[t + 1] - 1].
    struct TopMembers {
        std::vector<std::size_t> start;
        std::vector<std::int32_t> members;
        std::vector<std::int32_t> spanning;  // the listed elements meeting several top cells, in slot order
    };

    // The top cells, and the sub-cells of top cell t, that an element's widened box meets, as
    // cell_at finds them.
    CellRange top_range(const Span& s) const;
    CellRange sub_range(const Span& s, std::size_t t) const;
    // The stages of finish, in their order.
    std::vector<std::int32_t> cover_tops_of_wide_elements();
    TopMembers list_top_members(int threads) const;
    bool shape_sub_cells(const TopMembers& tops, int threads);
    std::vector<char> find_covering_elements(const TopMembers& tops, int threads) const;
    bool fill_lists(const TopMembers& tops, const std::vector<std::int32_t>& covered_tops,
                    const std::vector<char>& covering, int threads);
    bool join_overflows(std::vector<std::vector<std::int32_t>>& overflows);

    CellGrid grid_;
    float w_up_, h_up_;
    // Of every slot, each written by add on the threads that add the elements.
    std::vector<Span, UnsetAllocator<Span>> spans_;
    std::vector<char, UnsetAllocator<char>> listed_;
};

struct CellAt {
    const CellList* cell;  // nullptr when the position is off the grid
    const TopCell* top;
};

// The sub-cell holding (xo, yo) and its top cell.
inline CellAt cell_at(const CellGrid& grid, float xo, float yo) {
    const float qx = (xo - grid.x0) * grid.inv_x;
    const float qy = (yo - grid.y0) * grid.inv_y;
    if (!(qx >= 0.0f && qx < static_cast<float>(grid.columns) && qy >= 0.0f && qy < static_cast<float>(grid.rows))) {
        return {nullptr, nullptr};
    }
    const auto column = static_cast<std::int32_t>(qx), row = static_cast<std::int32_t>(qy);
    const TopCell& top = grid.tops[static_cast<std::size_t>(row) * static_cast<std::size_t>(grid.columns) +
                                   static_cast<std::size_t>(column)];
    const std::int32_t side = std::int32_t{1} << top.shift;
    const float scale = static_cast<float>(side);
    const std::int32_t sub_column = static_cast<std::int32_t>(qx * scale) - column * side;
    const std::int32_t sub_row = static_cast<std::int32_t>(qy * scale) - row * side;
    return {&grid.cells[static_cast<std::size_t>(top.first_cell + sub_row * side + sub_column)], &top};
}

std::size_t grid_bytes(const CellGrid& grid);

}  // namespace tides
