// The float arc cosine of the C library, on several lanes at a time, so that the fast design's
// interpolation can inline it and work on several values at once: written once over the lane
// operations (`arc_cosine_lanes`), for the four lanes of SSE2 here and the eight of AVX2 in
// harmonics/wide_lanes.cpp. Where it is built (TIDES_LANE_ARC_COSINE: x86-64 with the GNU C
// library before 2.41, whose acosf is the classic float arc cosine) it gives the library's acosf
// bit for bit on every float: bench/arc_cosine_exhaustive.cpp checks all 2^32 patterns on every
// width, tests/arc_cosine_test.cpp a dense sample. Every other platform takes the library's
// function one value at a time.
// The method: for |x| < 0.5, pi/2 - (x + x r(x^2)) with r a rational function; for |x| >= 0.5
// the half angle z = (1 - |x|) / 2, acos(x) = 2 asin(sqrt(z)) for x > 0 and pi - 2 asin(sqrt(z))
// for x < 0, where asin(s) = s + s r(z); for x > 0 sqrt(z) is split into a head of 12 bits, whose
// square is exact, and the correction (z - head^2) / (sqrt(z) + head). pi/2 is taken as a head and
// a tail. Each operation is one float rounding in the order written; all three branches are
// computed in every lane and the lane's own is selected, which changes no lane's bits. The
// branches are told apart by comparing |x| as a float, which is the comparison of its bits for
// every x but a NaN, whose lanes are replaced at the end.
#pragma once

#include <cmath>
#include <cstdint>

#if defined(__x86_64__) && defined(__SSE2__) && defined(__GLIBC__) && (__GLIBC__ == 2 && __GLIBC_MINOR__ < 41)
#define TIDES_LANE_ARC_COSINE 1
#include <emmintrin.h>
#endif

namespace tides {

#ifdef TIDES_LANE_ARC_COSINE

// acosf of each lane of x, for lane operations L: a vector type V of floats, `constant` (every
// lane the float of these bits), `set` (every lane this float), add, sub, mul, div, sqrt, bitwise and, andnot (~a & b), or,
// the comparisons less, less_equal, equal, unordered and not_less_equal (all ones where true),
// and select(mask, a, b).
template <class L>
[[gnu::always_inline]] inline typename L::V arc_cosine_lanes(typename L::V x) {
    using V = typename L::V;
    const V one = L::constant(0x3f800000), half = L::constant(0x3f000000), two = L::constant(0x40000000);
    const V pi = L::constant(0x40490fda), pio2_hi = L::constant(0x3fc90fda), pio2_lo = L::constant(0x33a22168);
    const V ps0 = L::constant(0x3e2aaaab), ps1 = L::constant(0xbea6b090), ps2 = L::constant(0x3e4e0aa8),
            ps3 = L::constant(0xbd241146), ps4 = L::constant(0x3a4f7f04), ps5 = L::constant(0x3811ef08);
    const V qs1 = L::constant(0xc019d139), qs2 = L::constant(0x4001572d), qs3 = L::constant(0xbf303361),
            qs4 = L::constant(0x3d9dc62e);

    const V magnitude = L::andnot(L::constant(0x80000000), x);
    const V below_half = L::less(magnitude, half);
    const V tiny = L::less_equal(magnitude, L::constant(0x32800000));  // |x| <= 2^-26
    const V negative = L::less(x, L::constant(0));                     // taken only where |x| >= 0.5
    const V unit = L::equal(magnitude, one);
    const V outside_domain = L::not_less_equal(magnitude, one);  // NaN too

    const V z_inner = L::mul(x, x);
    const V z_negative = L::mul(L::add(one, x), half);
    const V z_positive = L::mul(L::sub(one, x), half);
    const V z = L::select(below_half, z_inner, L::select(negative, z_negative, z_positive));

    // p = z (pS0 + z (pS1 + z (pS2 + z (pS3 + z (pS4 + z pS5))))), q = 1 + z (qS1 + z (qS2 + z (qS3 + z qS4)))
    V p = L::add(ps4, L::mul(z, ps5));
    p = L::add(ps3, L::mul(z, p));
    p = L::add(ps2, L::mul(z, p));
    p = L::add(ps1, L::mul(z, p));
    p = L::add(ps0, L::mul(z, p));
    p = L::mul(z, p);
    V q = L::add(qs3, L::mul(z, qs4));
    q = L::add(qs2, L::mul(z, q));
    q = L::add(qs1, L::mul(z, q));
    q = L::add(one, L::mul(z, q));
    const V r = L::div(p, q);
    const V s = L::sqrt(z);

    // |x| < 0.5: pio2_hi - (x - (pio2_lo - x r)); below 2^-26, pio2_hi + pio2_lo.
    const V inner =
        L::select(tiny, L::add(pio2_hi, pio2_lo), L::sub(pio2_hi, L::sub(x, L::sub(pio2_lo, L::mul(x, r)))));
    // x <= -0.5: pi - 2 (s + (r s - pio2_lo)).
    const V low = L::sub(pi, L::mul(two, L::add(s, L::sub(L::mul(r, s), pio2_lo))));
    // x >= 0.5: 2 (df + (r s + c)), df the head of s, c = (z - df df) / (s + df).
    const V df = L::and_(s, L::constant(0xfffff000));
    const V c = L::div(L::sub(z, L::mul(df, df)), L::add(s, df));
    const V high = L::mul(two, L::add(df, L::add(L::mul(r, s), c)));

    V result = L::select(below_half, inner, L::select(negative, low, high));
    // acos(1) = 0, acos(-1) = pi + 2 pio2_lo; a NaN comes back quieted, as (x - x) / (x - x) gives it,
    // and |x| > 1 gives the positive quiet NaN.
    result = L::select(unit, L::and_(negative, L::add(pi, L::mul(two, pio2_lo))), result);
    const V outside = L::select(L::unordered(x, x), L::add(x, x), L::constant(0x7fc00000));
    return L::select(outside_domain, outside, result);
}

// The four lanes of SSE2.
struct Sse2Lanes {
    using V = __m128;
    static V constant(std::uint32_t bits) { return _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(bits))); }
    static V set(float value) { return _mm_set1_ps(value); }
    static V add(V a, V b) { return _mm_add_ps(a, b); }
    static V sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V div(V a, V b) { return _mm_div_ps(a, b); }
    static V sqrt(V a) { return _mm_sqrt_ps(a); }
    static V and_(V a, V b) { return _mm_and_ps(a, b); }
    static V andnot(V a, V b) { return _mm_andnot_ps(a, b); }
    static V or_(V a, V b) { return _mm_or_ps(a, b); }
    static V less(V a, V b) { return _mm_cmplt_ps(a, b); }
    static V less_equal(V a, V b) { return _mm_cmple_ps(a, b); }
    static V equal(V a, V b) { return _mm_cmpeq_ps(a, b); }
    static V unordered(V a, V b) { return _mm_cmpunord_ps(a, b); }
    static V not_less_equal(V a, V b) { return _mm_cmpnle_ps(a, b); }
    static V select(V mask, V a, V b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
    // For amplitude_phase_lanes: min(a, b) is b where either is NaN, max too.
    static V min(V a, V b) { return _mm_min_ps(a, b); }
    static V max(V a, V b) { return _mm_max_ps(a, b); }
};

// acosf of each of four lanes.
[[gnu::always_inline]] inline __m128 arc_cosine(__m128 x) { return arc_cosine_lanes<Sse2Lanes>(x); }

#endif

}  // namespace tides
