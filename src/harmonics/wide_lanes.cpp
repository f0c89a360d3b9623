// Built with -mavx2 where the lane arc cosine is (x86-64 builds). Its lane operations have
// internal linkage, so that their instances, and those of the templates over them, stay here.
#include "harmonics/wide_lanes.h"

#include "harmonics/amplitude_phase_lanes.h"

#if defined(TIDES_LANE_ARC_COSINE) && defined(__AVX2__)
#include <immintrin.h>

namespace tides {

namespace {

// The eight lanes of AVX2; the comparisons are the ordered ones of SSE2 (not_less_equal the
// unordered one), so that a NaN compares as there.
struct Avx2Lanes {
    using V = __m256;
    static V constant(std::uint32_t bits) { return _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(bits))); }
    static V set(float value) { return _mm256_set1_ps(value); }
    static V add(V a, V b) { return _mm256_add_ps(a, b); }
    static V sub(V a, V b) { return _mm256_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm256_mul_ps(a, b); }
    static V div(V a, V b) { return _mm256_div_ps(a, b); }
    static V sqrt(V a) { return _mm256_sqrt_ps(a); }
    static V and_(V a, V b) { return _mm256_and_ps(a, b); }
    static V andnot(V a, V b) { return _mm256_andnot_ps(a, b); }
    static V or_(V a, V b) { return _mm256_or_ps(a, b); }
    static V less(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LT_OS); }
    static V less_equal(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LE_OS); }
    static V equal(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
    static V unordered(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_UNORD_Q); }
    static V not_less_equal(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_NLE_US); }
    static V select(V mask, V a, V b) { return _mm256_blendv_ps(b, a, mask); }
    static V min(V a, V b) { return _mm256_min_ps(a, b); }
    static V max(V a, V b) { return _mm256_max_ps(a, b); }
};

}  // namespace

bool amplitude_phase_wide(const float* re, const float* im, float* amp, float* pha, std::size_t n) {
    __m256 undefined = _mm256_setzero_ps();
    for (std::size_t v = 0; v < n; v += 8) {
        __m256 a, p;
        amplitude_phase_lanes<Avx2Lanes>(_mm256_loadu_ps(re + v), _mm256_loadu_ps(im + v), a, p);
        _mm256_storeu_ps(amp + v, a);
        _mm256_storeu_ps(pha + v, p);
        undefined = _mm256_or_ps(undefined, _mm256_cmp_ps(p, p, _CMP_UNORD_Q));
    }
    return _mm256_movemask_ps(undefined) != 0;
}

void arc_cosine_wide(const float* x, float* out) {
    _mm256_storeu_ps(out, arc_cosine_lanes<Avx2Lanes>(_mm256_loadu_ps(x)));
}

}  // namespace tides

#else
#include <cmath>

namespace tides {

// Where this file is not built for AVX2: every value is taken as undefined, which sends it to the
// one-by-one code, and the arc cosine is the library's.
bool amplitude_phase_wide(const float*, const float*, float*, float*, std::size_t) { return true; }
void arc_cosine_wide(const float* x, float* out) {
    for (int l = 0; l < 8; ++l) out[l] = ::acosf(x[l]);
}

}  // namespace tides

#endif
