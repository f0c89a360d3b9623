// The float arc cosine of the C library, four lanes at a time in SSE2, so that the fast design's
// interpolation can inline it and work on several values at once. Where it is built
// (`lane_arc_cosine_exact`: x86-64 with the GNU C library before 2.41, whose acosf is the classic
// float arc cosine) it gives the library's acosf bit for bit on every float:
// bench/arc_cosine_exhaustive.cpp checks all 2^32 patterns, tests/arc_cosine_test.cpp
// a dense sample. Every other platform takes the library's function lane by lane.
// The method: for |x| < 0.5, pi/2 - (x + x r(x^2)) with r a rational function; for |x| >= 0.5
// the half angle z = (1 - |x|) / 2, acos(x) = 2 asin(sqrt(z)) for x > 0 and pi - 2 asin(sqrt(z))
// for x < 0, where asin(s) = s + s r(z); for x > 0 sqrt(z) is split into a head of 12 bits, whose
// square is exact, and the correction (z - head^2) / (sqrt(z) + head). pi/2 is taken as a head and
// a tail. Each operation is one float rounding in the order written; all three branches are
// computed in every lane and the lane's own is selected, which changes no lane's bits.
#pragma once

#include <cmath>
#include <cstdint>

#if defined(__x86_64__) && defined(__SSE2__) && defined(__GLIBC__) && \
    (__GLIBC__ == 2 && __GLIBC_MINOR__ < 41)
#define TIDES_LANE_ARC_COSINE 1
#include <emmintrin.h>
#endif

namespace tides {

#ifdef TIDES_LANE_ARC_COSINE

inline constexpr bool lane_arc_cosine_exact = true;

namespace arc_cosine_detail {

inline __m128 constant(std::uint32_t bits) { return _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(bits))); }

// Lanes of `mask` (all ones or all zeros) from a, the others from b.
inline __m128 select(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

}  // namespace arc_cosine_detail

// acosf of each lane of x.
[[gnu::always_inline]] inline __m128 arc_cosine(__m128 x) {
    using arc_cosine_detail::constant;
    using arc_cosine_detail::select;
    const __m128 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f), two = _mm_set1_ps(2.0f);
    const __m128 pi = constant(0x40490fda), pio2_hi = constant(0x3fc90fda), pio2_lo = constant(0x33a22168);
    const __m128 ps0 = constant(0x3e2aaaab), ps1 = constant(0xbea6b090), ps2 = constant(0x3e4e0aa8),
                 ps3 = constant(0xbd241146), ps4 = constant(0x3a4f7f04), ps5 = constant(0x3811ef08);
    const __m128 qs1 = constant(0xc019d139), qs2 = constant(0x4001572d), qs3 = constant(0xbf303361),
                 qs4 = constant(0x3d9dc62e);

    const __m128i word = _mm_castps_si128(x);
    const __m128i magnitude = _mm_and_si128(word, _mm_set1_epi32(0x7fffffff));
    const __m128 below_half = _mm_castsi128_ps(_mm_cmplt_epi32(magnitude, _mm_set1_epi32(0x3f000000)));
    const __m128 tiny = _mm_castsi128_ps(_mm_cmplt_epi32(magnitude, _mm_set1_epi32(0x32800001)));  // |x| <= 2^-26
    const __m128 negative = _mm_castsi128_ps(_mm_srai_epi32(word, 31));
    const __m128 unit = _mm_castsi128_ps(_mm_cmpeq_epi32(magnitude, _mm_set1_epi32(0x3f800000)));
    const __m128 outside_domain = _mm_castsi128_ps(_mm_cmpgt_epi32(magnitude, _mm_set1_epi32(0x3f800000)));

    const __m128 z_inner = _mm_mul_ps(x, x);
    const __m128 z_negative = _mm_mul_ps(_mm_add_ps(one, x), half);
    const __m128 z_positive = _mm_mul_ps(_mm_sub_ps(one, x), half);
    const __m128 z = select(below_half, z_inner, select(negative, z_negative, z_positive));

    // p = z (pS0 + z (pS1 + z (pS2 + z (pS3 + z (pS4 + z pS5))))), q = 1 + z (qS1 + z (qS2 + z (qS3 + z qS4)))
    __m128 p = _mm_add_ps(ps4, _mm_mul_ps(z, ps5));
    p = _mm_add_ps(ps3, _mm_mul_ps(z, p));
    p = _mm_add_ps(ps2, _mm_mul_ps(z, p));
    p = _mm_add_ps(ps1, _mm_mul_ps(z, p));
    p = _mm_add_ps(ps0, _mm_mul_ps(z, p));
    p = _mm_mul_ps(z, p);
    __m128 q = _mm_add_ps(qs3, _mm_mul_ps(z, qs4));
    q = _mm_add_ps(qs2, _mm_mul_ps(z, q));
    q = _mm_add_ps(qs1, _mm_mul_ps(z, q));
    q = _mm_add_ps(one, _mm_mul_ps(z, q));
    const __m128 r = _mm_div_ps(p, q);
    const __m128 s = _mm_sqrt_ps(z);

    // |x| < 0.5: pio2_hi - (x - (pio2_lo - x r)); below 2^-26, pio2_hi + pio2_lo.
    const __m128 inner = select(tiny, _mm_add_ps(pio2_hi, pio2_lo),
                                _mm_sub_ps(pio2_hi, _mm_sub_ps(x, _mm_sub_ps(pio2_lo, _mm_mul_ps(x, r)))));
    // x <= -0.5: pi - 2 (s + (r s - pio2_lo)).
    const __m128 low = _mm_sub_ps(pi, _mm_mul_ps(two, _mm_add_ps(s, _mm_sub_ps(_mm_mul_ps(r, s), pio2_lo))));
    // x >= 0.5: 2 (df + (r s + c)), df the head of s, c = (z - df df) / (s + df).
    const __m128 df = _mm_and_ps(s, constant(0xfffff000));
    const __m128 c = _mm_div_ps(_mm_sub_ps(z, _mm_mul_ps(df, df)), _mm_add_ps(s, df));
    const __m128 high = _mm_mul_ps(two, _mm_add_ps(df, _mm_add_ps(_mm_mul_ps(r, s), c)));

    __m128 result = select(below_half, inner, select(negative, low, high));
    // acos(1) = 0, acos(-1) = pi + 2 pio2_lo; a NaN comes back quieted, as (x - x) / (x - x) gives it,
    // and |x| > 1 gives the positive quiet NaN.
    result = select(unit, _mm_and_ps(negative, _mm_add_ps(pi, _mm_mul_ps(two, pio2_lo))), result);
    const __m128 outside = select(_mm_cmpunord_ps(x, x), _mm_add_ps(x, x), constant(0x7fc00000));
    return select(outside_domain, outside, result);
}

#else

inline constexpr bool lane_arc_cosine_exact = false;

#endif

}  // namespace tides
