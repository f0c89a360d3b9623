// The build side of the group bound (element_bound.h holds the argument): an element's extent
// with its error factors rounded outward, the exact combination of extents, and the factors a
// group's bound is evaluated with. "Rounded up" below means: a few float operations on values
// that are already upper bounds, then one widening by 1 + 2^-14, which outweighs their own
// roundings and those of the later evaluation at a position; "rounded down" likewise.
#include "locate/element_bound.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "locate/element_locator.h"

namespace tides {
namespace {

constexpr float u = 0x1p-24f;
constexpr float two_g = 0x1p-21f + 0x1p-33f;  // >= 2g = 8u / (1 - 4u)
constexpr float widen = 1.0f + 0x1p-14f;
constexpr float narrow = 1.0f - 0x1p-14f;
constexpr float smallest_side = 0x1p-100f;  // keeps every 2/w finite
constexpr float smallest_area = 0x1p-100f;  // keeps 1/|l| finite and subnormal errors negligible

// The very l~ of every search: proximity_index_of computes its area by this same function.
float doubled_area(const Corners& c) { return doubled_area_of(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3); }

}  // namespace

bool is_flat(const Corners& c) { return doubled_area(c) == 0.0f; }

std::optional<GroupExtent> element_extent(const Corners& c) {
    if (!within_bounded_range(c)) return std::nullopt;
    const float xs[3] = {c.x1, c.x2, c.x3}, ys[3] = {c.y1, c.y2, c.y3};
    GroupExtent e;
    const float ss[3] = {xs[0] + ys[0], xs[1] + ys[1], xs[2] + ys[2]};
    const float ds[3] = {xs[0] - ys[0], xs[1] - ys[1], xs[2] - ys[2]};
    const float* along[slab_count] = {xs, ys, ss, ds};
    for (int d = 0; d < slab_count; ++d) {
        const float* v = along[d];
        float lo = std::min(std::min(v[0], v[1]), v[2]), hi = std::max(std::max(v[0], v[1]), v[2]);
        if (d >= 2) {
            // A rounded projection is within half an ulp of the exact one, so one step outward
            // from the least and the greatest holds them all.
            lo = step_down(lo);
            hi = step_up(hi);
        }
        e.lo[d] = lo;
        e.hi[d] = hi;
        // fl(hi - lo) >= (hi - lo)(1 - u): the widening makes it an upper bound of the extent.
        e.width[d] = (hi - lo) * widen;
    }
    const float width = e.width[0], height = e.width[1];
    const float size = std::fabs(doubled_area(c));
    const float area_error = (two_g * width * height + 0x1p-140f) * widen;  // >= E_l
    // NaN and infinite sizes fail here too.
    if (!(std::isfinite(size) && std::isfinite(area_error) && area_error <= size * 0x1p-8f)) return std::nullopt;
    for (float w : e.width) {
        if (!(w >= smallest_side)) return std::nullopt;
    }
    // |l| >= |l~| - E_l >= |l~| (1 - 2^-8) >= fl(|l~| (1 - 2^-7)).
    const float area_low = size * (1.0f - 0x1p-7f);
    if (!(area_low >= smallest_area)) return std::nullopt;
    // Products of upper bounds, each widened once more.
    e.per_area = (1.0f / area_low) * widen;
    e.height_per_area = (height * e.per_area) * widen;
    e.width_per_area = (width * e.per_area) * widen;
    e.area_error = (area_error * e.per_area) * widen;  // about 2^-8 at most
    if (!(std::isfinite(e.height_per_area) && std::isfinite(e.width_per_area))) return std::nullopt;
    return e;
}

GroupExtent combine(const GroupExtent& a, const GroupExtent& b) {
    GroupExtent e;
    for (int d = 0; d < slab_count; ++d) {
        e.lo[d] = std::min(a.lo[d], b.lo[d]);
        e.hi[d] = std::max(a.hi[d], b.hi[d]);
        e.width[d] = std::max(a.width[d], b.width[d]);
    }
    e.height_per_area = std::max(a.height_per_area, b.height_per_area);
    e.width_per_area = std::max(a.width_per_area, b.width_per_area);
    e.per_area = std::max(a.per_area, b.per_area);
    e.area_error = std::max(a.area_error, b.area_error);
    return e;
}

GroupBound group_bound(const GroupExtent& e) {
    GroupBound g;
    for (int d = 0; d < slab_count; ++d) {
        g.lo[d] = e.lo[d];
        g.hi[d] = e.hi[d];
        // Rounded down: (1 + u)^4 here and (1 + u)^3 at the position against 1 - 2^-14, leaving
        // the (1 - u)^4 of the bound and 2^-16 to spare. Every width is at least 2^-100, so 2/w
        // is finite and a zero distance never meets an infinite gain.
        g.gain[d] = ((2.0f / e.width[d]) * (1.0f - e.area_error)) * narrow;
    }
    // Rounded up; at least the smallest normal float, so that no product at a position is 0 * inf.
    g.coef_x = std::max((two_g * e.height_per_area) * widen, 0x1p-126f);
    g.coef_y = std::max((two_g * e.width_per_area) * widen, 0x1p-126f);
    g.coef_xy = std::max((two_g * e.per_area) * widen, 0x1p-126f);
    g.constant = ((2.0f * u + e.area_error) + 0x1p-40f) * widen;
    return g;
}

bool index_reaches(const GroupExtent& e, const ReachPoint* points, int count, float tau) {
    const float kept = 1.0f - e.area_error;
    // Rounded up: k = W H / |l| <= width * height_per_area.
    const float shape = two_g * ((e.width[0] * e.height_per_area) * widen);
    const float constant = (2.0f * u + e.area_error) + 0x1p-40f;
    for (int i = 0; i < count; ++i) {
        const float t = points[i].t, tx = points[i].tx, ty = points[i].ty;
        // Rounded down: (1 - u)^4 and the roundings here are within 1 - 2^-14.
        const float gain = ((2.0f * t) * kept) * narrow;
        // Rounded up: the reach factors as in cell_grid.h.
        const float reach = ((1.0f + tx) + (1.0f + ty)) + (1.0f + tx) * (1.0f + ty);
        const float loss = (shape * reach + constant) * widen;
        if (!(gain >= (loss + tau) * widen)) return false;  // NaN fails
    }
    return true;
}

void set_lane(BoundLanes& lanes, int c, const GroupBound& g) {
    for (int d = 0; d < slab_count; ++d) {
        lanes.lo[d][c] = g.lo[d];
        lanes.hi[d][c] = g.hi[d];
        lanes.gain[d][c] = g.gain[d];
    }
    lanes.coef_x[c] = g.coef_x;
    lanes.coef_y[c] = g.coef_y;
    lanes.coef_xy[c] = g.coef_xy;
    lanes.constant[c] = g.constant;
}

}  // namespace tides
