// amplitude_phase (harmonics/interpolate.h) on several lanes at a time, written once over the lane
// operations of harmonics/arc_cosine.h, for the SSE2 and AVX2 paths of interpolate_many: each
// lane is the operations of amplitude_phase in their order, with the arc cosine of the same bits.
// The clamp is min and max, whose operand order keeps a NaN quotient as the comparisons do.
#pragma once

#include "harmonics/angles.h"
#include "harmonics/arc_cosine.h"

namespace tides {

#ifdef TIDES_LANE_ARC_COSINE

// Amplitudes and phases of the phasors of real parts r and imaginary parts i.
template <class L>
[[gnu::always_inline]] inline void amplitude_phase_lanes(typename L::V r, typename L::V i, typename L::V& amp,
                                                         typename L::V& pha) {
    using V = typename L::V;
    const V zero = L::set(0.0f);
    amp = L::sqrt(L::add(L::mul(r, r), L::mul(i, i)));
    const V quotient = L::max(L::set(-1.0f), L::min(L::set(1.0f), L::div(r, amp)));
    const V degrees = L::div(L::mul(arc_cosine_lanes<L>(quotient), L::set(180.0f)), L::set(pi));
    const V turned = L::select(L::less(i, zero), L::sub(L::set(360.0f), degrees), degrees);
    pha = L::andnot(L::equal(amp, zero), turned);
}

#endif

}  // namespace tides
