// Lower bounds on the proximity index of a whole group of elements, valid for the index exactly
// as proximity_index_of computes it in 32-bit floats, so that a search may skip every group whose
// bound exceeds the best index found so far and still choose what the reference scan chooses. The
// bound needs only the group's extent along four directions and a few maxima over its elements;
// the argument is below, and the build (element_bound.cpp) and the evaluation (lower_bounds)
// rely on it line by line.
//
// Exact part. Let l, a1, a2, a3 be the exact values of the four expressions of proximity_index_of
// on its float inputs. Each a_k is l with corner k replaced by the position, so a1 + a2 + a3 = l
// identically and b_k = a_k / l are the position's barycentric coordinates. With N the sum of
// |b_k| over the negative b_k, S = |a1| + |a2| + |a3| = |l| (1 + 2N), and the exact index
// (S - |l|) / |l| is 2N. Take a direction e and the projections v_k of the corners and v of the
// position on it; if v lies dv beyond the largest v_k, dv = sum b_k (v_k - max v_k) <= N w with
// w = max v_k - min v_k; likewise below. Hence exact index >= 2 dv / w for any direction (and any
// scale of e). The bound takes the four directions x, y, x + y and x - y: the diagonals keep it
// close to the index also for positions far away on a diagonal, where a box alone is loose.
//
// Rounding. u = 2^-24; every operation rounds to nearest: fl(a op b) = (a op b)(1 + d), |d| <= u,
// plus, for products and quotients only, an absolute error of at most 2^-150 when the result is
// subnormal (sums and differences are exact there). If anything in proximity_index_of overflows,
// the index comes out +inf or NaN and can never replace the running minimum, so take no overflow.
// Each expression there is fl(fl(fl(p) fl(q)) - fl(fl(r) fl(s))) with p, q, r, s differences of
// inputs; it errs by at most g (|pq| + |rs|) + 3 * 2^-150, g = 4u / (1 - 4u). With W, H the box
// sides and Dx, Dy bounds on |xo - x_k|, |yo - y_k|, the error of l is E_l <= 2g W H + 3 * 2^-150
// and the three a_k together err by E_a <= 2g (Dx H + W Dy + Dx Dy) + 9 * 2^-150. Put e_l = E_l/|l|,
// e_a = E_a/|l|. Then s~ >= (1-u)^2 (S - E_a), size = |l~| <= |l| (1 + e_l), and index >=
// (1-u)^2 (s~/size - 1) - 2^-150 (also when s~ < size); expanding, with e_l < 1,
//     computed index >= (1-u)^4 (1 - e_l) 2N - (2u + e_l + e_a + 2^-150).
//
// Group. For every element of a group: its dv along each direction is at least the group's (the
// group's extent holds the element's), its w at most the group's largest, and Dx = max(|xo -
// xmin|, |xo - xmax|) over the group's box serves every one of them. So, with the maxima over the
// group of the widths, e_l, H/|l|, W/|l| and 1/|l|,
//     index >= (1-u)^4 (1 - e_l) 2 max over the directions of dv/w
//              - (2u + e_l + 2g (Dx H/|l| + Dy W/|l| + Dx Dy/|l|) + 9 * 2^-150/|l| + 2^-150)
// for every element of the group (e_l already holds its own 3 * 2^-150/|l|). GroupBound holds the
// factors of this with outward rounding: each is computed by at most four float operations from
// bounds already outward and then scaled by 1 -/+ 2^-14, which covers the (1 + u)^4 of its own
// computation and the (1 + u)^8 of the evaluation at a position, with 2^-16 to spare on both terms;
// that spare times the constant term (>= 2^-40) outweighs the final subtraction's rounding and
// every subnormal error (1/|l| is kept <= 2^100, so the subnormal terms stay below 2^-46).
//
// At a position, dx = fl(xmin - xo) errs by a factor 1 + u at most. A diagonal projection xo + yo
// is itself rounded: with p = fl(xo + yo), c = fl(lo - p) (or fl(p - hi)) and m = fl(|p| 2^-22),
// fl(c - m) <= (1 + u)^2 dv, so it takes one more rounding of the same kind. The distance term is
// clamped to 2^100 (smaller, so still a lower bound) so that an overflowing distance can never make
// a bound +inf; an overflowing error term makes it -inf, which only means the group is examined.
//
// Far form. The Dx Dy term above comes from a3 alone, whose two products are each about Dx Dy
// while their difference is only about D times the element's size: far away its rounding swamps
// the bound (beyond some 2^21 element sizes every near bound is below zero). a1 and a2 have no
// such product, so a bound that leaves a3 out errs only linearly in the distance. s~ =
// fl(fl(|a1~| + |a2~|) + |a3~|) >= fl(|a1~| + |a2~|) >= (1-u)(|a1~| + |a2~|), rounding being
// monotone and |a3~| >= 0. With P and N the sums of the positive and of the negative b_k, P - N =
// 1 and |b3| <= P, so |b1| + |b2| = P + N - |b3| >= N, i.e. |a1| + |a2| >= |l| N. The two errs by
// E_12 <= 2g (Dx H + W Dy) + 6 * 2^-150, so s~ >= (1-u)(|l| N - E_12), and as above
//     computed index >= (1-u)^4 (1 - e_l) N - (1 + e_l + 2g (Dx H/|l| + Dy W/|l|) + 7 * 2^-150/|l|),
// half the gain of the near form, no Dx Dy term, and 1 more in the constant. The evaluation takes
// the same factors: half the distance term (halving is exact, or the bound is below zero and
// trivially valid, every index being >= 0 or NaN), the linear terms and the constant as in the
// near form, and 1 + 2^-20 in place of 1, which outweighs the two roundings of that sum; the final
// subtraction's rounding is covered by the distance term's spare as before. Each lane takes the
// larger of the two forms, both lower bounds. Being linear in the distance, the far form stays
// positive and grows with the distance up to the float limit, so no position needs a scan of every element.
// Between the two (some 1e4 to 1e6 element sizes away) a3's rounding is comparable to the
// differences between the elements' exact indices, so which element the scan keeps is decided by
// rounding, and every element whose computed index could round to or below the best must be
// examined; the factor one half is not slack there, since a3~ may round to near 0. Measured on a
// graded mesh of 781034 elements, 8 positions a distance: at 1e4, 1e5 and 1e6 element sizes,
// 90645, 427853 and 708736 elements lie within their rounding of the best, the near and far
// forms together leave 4.5, 1618 and 625 of them, and a far form of full gain would leave fewer
// than one, excluding the element the scan chooses.
//
// Overflow. With gx = fl(distance from xo to [xmin, xmax]) and gy likewise (0 inside), every
// corner has |fl(xo - x_k)| >= gx and |fl(yo - y_k)| >= gy, rounding being monotone. If fl(gx gy)
// is +inf, both products of a3 are infinite, so a3 is NaN or infinite, and so is the index of
// every element of the group: it can never win, and its bound is +inf. Far out on a diagonal
// (beyond about 1.8e19 on both axes) this settles whole meshes without examining an element.
//
// Elements outside the argument. A flat element (l~ = +-0) has index +inf or NaN and never wins;
// it needs no bound at all. An element whose E_l exceeds 2^-8 |l~| (near-flat, slivers), whose
// |l| may be below 2^-100, whose extent along a direction is below 2^-100, with a corner beyond
// 2^64, or whose factors overflow gets no bound and must be examined for every position.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace tides {

struct Corners {
    float x1, y1, x2, y2, x3, y3;
};

inline constexpr int slab_count = 4;  // directions x, y, x + y, x - y

// What a group of elements brings to its bound. Groups combine by exact minima and maxima.
struct GroupExtent {
    float lo[slab_count], hi[slab_count];  // extent of the corners along each direction
    float width[slab_count];               // >= the largest element extent along each direction
    float height_per_area;                 // >= the largest H / |l|
    float width_per_area;                  // >= the largest W / |l|
    float per_area;                        // >= the largest 1 / |l|, <= about 2^100
    float area_error;                      // >= the largest e_l, <= 2^-7
};

// The bound of a group, ready to be evaluated at a position.
struct GroupBound {
    float lo[slab_count], hi[slab_count];
    float gain[slab_count];         // (1-u)^4 (1 - e_l) 2/w, rounded down
    float coef_x, coef_y, coef_xy;  // 2g H/|l|, 2g W/|l|, 2g/|l|, rounded up
    float constant;                 // 2u + e_l + 2^-40, rounded up
};

// An element with a corner beyond this gets no bound (it is examined for every position), which
// keeps its extent along the diagonals finite.
inline constexpr float largest_bounded_coordinate = 0x1p64f;

// True when every corner lies within the bounded range (NaN does not): the first condition of
// element_extent.
inline bool within_bounded_range(const Corners& c) {
    const float v[6] = {c.x1, c.y1, c.x2, c.y2, c.x3, c.y3};
    bool within = true;
    for (float x : v) within = within && (x < 0.0f ? -x : x) <= largest_bounded_coordinate;
    return within;
}

// True when proximity_index_of can never choose the element at any position.
bool is_flat(const Corners& c);

// The extent of a non-flat element, or nothing when its index cannot be bounded usefully.
std::optional<GroupExtent> element_extent(const Corners& c);

GroupExtent combine(const GroupExtent& a, const GroupExtent& b);

GroupBound group_bound(const GroupExtent& extent);

// A point (t, tx, ty) of the certificate of cell_grid.h.
struct ReachPoint {
    float t, tx, ty;
};

// True when f(t; tx, ty) >= tau at each of the `count` points for an element of this extent
// (cell_grid.h): at any position beyond its box by t = max(dx/W, dy/H), dx/W <= tx and
// dy/H <= ty, its computed index is at least tau. The terms that depend on the extent alone are
// computed once for all the points.
bool index_reaches(const GroupExtent& extent, const ReachPoint* points, int count, float tau);

// The nearest float below and above a finite v: one step outward from a rounded result holds the
// exact value it was rounded from.
inline float step_down(float v) {
    if (v == 0.0f) return -0x1p-149f;
    auto bits = std::bit_cast<std::uint32_t>(v);
    bits = v > 0.0f ? bits - 1 : bits + 1;
    return std::bit_cast<float>(bits);
}
inline float step_up(float v) { return -step_down(-v); }

// The bounds of up to eight groups side by side, lane c for group c, as a node of the index keeps
// its children's, so that they are evaluated together.
inline constexpr int lane_count = 8;
struct BoundLanes {
    float lo[slab_count][lane_count], hi[slab_count][lane_count];
    float gain[slab_count][lane_count];
    float coef_x[lane_count], coef_y[lane_count], coef_xy[lane_count];
    float constant[lane_count];
};

void set_lane(BoundLanes& lanes, int c, const GroupBound& g);

inline float larger(float a, float b) { return a > b ? a : b; }

// Lower bounds, at any finite position, on the computed index of every element of each group;
// never NaN in a lane that holds a group. Each lane is the larger of the near and the far form of
// the bound (see the top of this file). lower_bounds_by_lane is the scalar statement, one lane at a
// time; lower_bounds computes the same bits four lanes to an instruction where the compiler offers
// vector types, every lane rounding exactly as the scalar loop does (a test holds them equal).
//
// A coordinate near the float limit may make a diagonal projection p overflow: then the slab's
// difference is inf - inf, NaN, which the larger-than-zero step turns into 0, a valid (if useless)
// distance. Every other quantity stays finite or becomes +inf in an error term, which only makes
// the bound -inf: the group is examined.
inline constexpr float far_one = 1.0f + 0x1p-20f;  // >= 1, with room for the two roundings of the sum
inline constexpr float infinite_bound = std::numeric_limits<float>::infinity();

inline void lower_bounds_by_lane(const BoundLanes& g, float xo, float yo, float out[lane_count]) {
    const float p[slab_count] = {xo, yo, xo + yo, xo - yo};
    const float margin[slab_count] = {0.0f, 0.0f, (p[2] < 0.0f ? -p[2] : p[2]) * 0x1p-22f,
                                      (p[3] < 0.0f ? -p[3] : p[3]) * 0x1p-22f};
    for (int c = 0; c < lane_count; ++c) {
        float distance = 0.0f;
        for (int k = 0; k < slab_count; ++k) {
            const float beyond = larger(g.lo[k][c] - p[k], p[k] - g.hi[k][c]) - margin[k];
            distance = larger(distance, larger(beyond, 0.0f) * g.gain[k][c]);
        }
        distance = distance < 0x1p100f ? distance : 0x1p100f;
        // The farther side of the box bounds the distance to every corner of the group; both
        // differences are positive, since the box has width and height.
        const float reach_x = larger(xo - g.lo[0][c], g.hi[0][c] - xo);
        const float reach_y = larger(yo - g.lo[1][c], g.hi[1][c] - yo);
        const float linear = reach_x * g.coef_x[c] + reach_y * g.coef_y[c];
        const float near_error = (linear + (reach_x * reach_y) * g.coef_xy[c]) + g.constant[c];
        const float far_error = (linear + g.constant[c]) + far_one;
        const float bound = larger(distance - near_error, 0.5f * distance - far_error);
        // The gaps between the position and the box along x and y, as computed for the first two
        // slabs: if their product overflows, a3 is inf - inf or +-inf for every element.
        const float gap_x = larger(larger(g.lo[0][c] - xo, xo - g.hi[0][c]), 0.0f);
        const float gap_y = larger(larger(g.lo[1][c] - yo, yo - g.hi[1][c]), 0.0f);
        out[c] = gap_x * gap_y == infinite_bound ? infinite_bound : bound;
    }
}

inline void lower_bounds(const BoundLanes& g, float xo, float yo, float out[lane_count]) {
#if defined(__GNUC__)
    const float p[slab_count] = {xo, yo, xo + yo, xo - yo};
    const float margin[slab_count] = {0.0f, 0.0f, (p[2] < 0.0f ? -p[2] : p[2]) * 0x1p-22f,
                                      (p[3] < 0.0f ? -p[3] : p[3]) * 0x1p-22f};
    using Four = float __attribute__((vector_size(16)));
    const auto at = [](const float* lanes, int first) {
        Four v;
        std::memcpy(&v, lanes + first, sizeof v);
        return v;
    };
    const auto larger4 = [](Four a, Four b) { return a > b ? a : b; };
    const Four zero = {0.0f, 0.0f, 0.0f, 0.0f}, cap = zero + 0x1p100f, half = zero + 0.5f, one = zero + far_one;
    for (int first = 0; first < lane_count; first += 4) {
        Four distance = zero;
        for (int k = 0; k < slab_count; ++k) {
            const Four beyond = larger4(at(g.lo[k], first) - p[k], p[k] - at(g.hi[k], first)) - margin[k];
            distance = larger4(distance, larger4(beyond, zero) * at(g.gain[k], first));
        }
        distance = distance < cap ? distance : cap;
        const Four reach_x = larger4(xo - at(g.lo[0], first), at(g.hi[0], first) - xo);
        const Four reach_y = larger4(yo - at(g.lo[1], first), at(g.hi[1], first) - yo);
        const Four linear = reach_x * at(g.coef_x, first) + reach_y * at(g.coef_y, first);
        const Four near_error = (linear + (reach_x * reach_y) * at(g.coef_xy, first)) + at(g.constant, first);
        const Four far_error = (linear + at(g.constant, first)) + one;
        const Four bound = larger4(distance - near_error, half * distance - far_error);
        const Four gap_x = larger4(larger4(at(g.lo[0], first) - xo, xo - at(g.hi[0], first)), zero);
        const Four gap_y = larger4(larger4(at(g.lo[1], first) - yo, yo - at(g.hi[1], first)), zero);
        const Four never = zero + infinite_bound;
        const Four result = gap_x * gap_y == never ? never : bound;
        std::memcpy(out + first, &result, sizeof result);
    }
#else
    lower_bounds_by_lane(g, xo, yo, out);
#endif
}

}  // namespace tides
