// Each operation is one 32-bit rounding in the order written; sine and cosine come from one
// sincosf call, arc cosine and square root are the float functions of the C library (sincosf
// gives the bits of sinf and cosf, which a test holds it to). The quotient R / A is clamped to
// [-1, 1]: when the squares of tiny components underflow it can round above 1, and the arc
// cosine would give NaN for a valid input. interpolate_many takes eight or four triples at a time,
// on four lanes per operation for the weighted sums and on eight (AVX2) or four (SSE2) for
// amplitude and phase, each lane the operations of weighted_sum and amplitude_phase in their
// order; triples with a NaN among their values are made again one by one, so that the NaN is the
// one the one-by-one code gives.
#include "harmonics/interpolate.h"

#include <algorithm>
#include <cmath>

#include "harmonics/amplitude_phase_lanes.h"
#include "harmonics/angles.h"
#include "harmonics/wide_lanes.h"

namespace tides {

Phasor node_phasor(float amp, float pha) {
    float sine = 0.0f, cosine = 0.0f;
    ::sincosf(pha, &sine, &cosine);
    return {amp * cosine, amp * sine};
}

HarmonicPhasors node_phasors(const Harmonic& harmonic) {
    HarmonicPhasors phasors;
    for (std::size_t q = 0; q < quantity_count; ++q) {
        const AmplitudePhase& value = harmonic.quantities[q];
        phasors.quantities[q] = node_phasor(value.amp, degrees_to_radians(value.pha));
    }
    return phasors;
}

AmplitudePhase amplitude_phase(Phasor total) {
    const float amp = std::sqrt(total.r * total.r + total.i * total.i);
    if (amp == 0.0f) return {amp, 0.0f};  // a NaN amplitude goes on to the arc cosine
    float quotient = total.r / amp;
    if (quotient > 1.0f) quotient = 1.0f;
    if (quotient < -1.0f) quotient = -1.0f;
    float pha = (std::acos(quotient) * 180.0f) / pi;
    if (total.i < 0.0f) pha = 360.0f - pha;
    return {amp, pha};
}

Harmonic interpolate(const HarmonicPhasors& s1, const HarmonicPhasors& s2, const HarmonicPhasors& s3,
                     const Weights& w) {
    Harmonic result;
    for (std::size_t q = 0; q < quantity_count; ++q) {
        result.quantities[q] = amplitude_phase(weighted_sum(s1.quantities[q], s2.quantities[q], s3.quantities[q], w));
    }
    return result;
}

#ifdef TIDES_LANE_ARC_COSINE
namespace {

// The weighted sum (p1 w1 + p2 w2) + p3 w3 of weighted_sum, lane by lane.
[[gnu::always_inline]] inline __m128 weighted_sum_lanes(__m128 p1, __m128 p2, __m128 p3, __m128 w1, __m128 w2,
                                                        __m128 w3) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(p1, w1), _mm_mul_ps(p2, w2)), _mm_mul_ps(p3, w3));
}

// The four floats r0 i0 r1 i1 of a slot's phasors, and the two r2 i2 of two slots side by side.
inline __m128 head_of(const HarmonicPhasors* p) { return _mm_loadu_ps(&p->quantities[0].r); }
inline __m128 tails_of(const HarmonicPhasors* a, const HarmonicPhasors* b) {
    const __m128 low = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&a->quantities[2].r));
    return _mm_loadh_pi(low, reinterpret_cast<const __m64*>(&b->quantities[2].r));
}

// T triples (4 or 8) into out[0 .. T). The weighted sums are made on the phasors as they lie, real
// and imaginary parts side by side: the first two quantities of a triple in one vector, the third
// of two triples in another; each operation of a lane is that of weighted_sum. The real and
// imaginary parts of the values then go apart, four values a group: the first two quantities of
// triples 0 and 1, of 2 and 3, and so on, then the third quantity of triples 0 to 3, 4 to 7.
// Amplitude and phase take eight values at a time with AVX2, four without.
template <std::size_t T>
void interpolate_block(const PhasorTriple* triples, Harmonic* out, bool eight_lanes) {
    static_assert(T == 4 || T == 8);
    constexpr std::size_t groups = 3 * T / 4;
    constexpr std::size_t padded = (4 * groups + 7) / 8 * 8;  // whole vectors of eight
    __m128 heads[T], w1[T], w2[T], w3[T];
    for (std::size_t t = 0; t < T; ++t) {
        const PhasorTriple& triple = triples[t];
        w1[t] = _mm_set1_ps(triple.w->sta1);
        w2[t] = _mm_set1_ps(triple.w->sta2);
        w3[t] = _mm_set1_ps(triple.w->sta3);
        heads[t] = weighted_sum_lanes(head_of(triple.s1), head_of(triple.s2), head_of(triple.s3), w1[t], w2[t], w3[t]);
    }
    __m128 pairs[groups][2];
    for (std::size_t h = 0; h < T / 2; ++h) {
        const PhasorTriple& a = triples[2 * h];
        const PhasorTriple& b = triples[2 * h + 1];
        const __m128 tail = weighted_sum_lanes(
            tails_of(a.s1, b.s1), tails_of(a.s2, b.s2), tails_of(a.s3, b.s3), _mm_movelh_ps(w1[2 * h], w1[2 * h + 1]),
            _mm_movelh_ps(w2[2 * h], w2[2 * h + 1]), _mm_movelh_ps(w3[2 * h], w3[2 * h + 1]));
        pairs[h][0] = heads[2 * h];
        pairs[h][1] = heads[2 * h + 1];
        pairs[T / 2 + h / 2][h % 2] = tail;
    }
    alignas(32) float re[padded] = {}, im[padded] = {}, amp[padded], pha[padded];
    for (std::size_t g = 0; g < groups; ++g) {
        _mm_store_ps(re + 4 * g, _mm_shuffle_ps(pairs[g][0], pairs[g][1], _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_store_ps(im + 4 * g, _mm_shuffle_ps(pairs[g][0], pairs[g][1], _MM_SHUFFLE(3, 1, 3, 1)));
    }
    bool undefined = false;
    if (eight_lanes) {
        undefined = amplitude_phase_wide(re, im, amp, pha, padded);
    } else {
        __m128 nan = _mm_setzero_ps();
        for (std::size_t v = 0; v < 4 * groups; v += 4) {
            __m128 a, p;
            amplitude_phase_lanes<Sse2Lanes>(_mm_load_ps(re + v), _mm_load_ps(im + v), a, p);
            _mm_store_ps(amp + v, a);
            _mm_store_ps(pha + v, p);
            nan = _mm_or_ps(nan, _mm_cmpunord_ps(p, p));
        }
        undefined = _mm_movemask_ps(nan) != 0;
    }
    // A NaN anywhere on a value's way ends in its phase. Which NaN comes out depends on the order
    // of the operands of each operation, which the compiler chooses: such values are made by
    // interpolate itself.
    if (undefined) {
        for (std::size_t t = 0; t < T; ++t) {
            out[t] = interpolate(*triples[t].s1, *triples[t].s2, *triples[t].s3, *triples[t].w);
        }
        return;
    }
    // Triple t's six floats: amplitude and phase of quantities 0, 1, 2.
    for (std::size_t g = 0; g < T / 2; ++g) {
        const __m128 a = _mm_load_ps(amp + 4 * g), p = _mm_load_ps(pha + 4 * g);
        _mm_storeu_ps(&out[2 * g].quantities[0].amp, _mm_unpacklo_ps(a, p));
        _mm_storeu_ps(&out[2 * g + 1].quantities[0].amp, _mm_unpackhi_ps(a, p));
    }
    for (std::size_t g = T / 2; g < groups; ++g) {
        const __m128 a = _mm_load_ps(amp + 4 * g), p = _mm_load_ps(pha + 4 * g);
        const __m128 low = _mm_unpacklo_ps(a, p), high = _mm_unpackhi_ps(a, p);
        Harmonic* four = out + 4 * (g - T / 2);
        _mm_storel_pi(reinterpret_cast<__m64*>(&four[0].quantities[2].amp), low);
        _mm_storeh_pi(reinterpret_cast<__m64*>(&four[1].quantities[2].amp), low);
        _mm_storel_pi(reinterpret_cast<__m64*>(&four[2].quantities[2].amp), high);
        _mm_storeh_pi(reinterpret_cast<__m64*>(&four[3].quantities[2].amp), high);
    }
}

}  // namespace

bool wide_lanes_available() {
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return available;
}

void interpolate_many(const PhasorTriple* triples, std::size_t count, Harmonic* out, bool eight_lanes) {
    eight_lanes = eight_lanes && wide_lanes_available();
    std::size_t t = 0;
    for (; t + 8 <= count; t += 8) interpolate_block<8>(triples + t, out + t, eight_lanes);
    if (t + 4 <= count) {
        interpolate_block<4>(triples + t, out + t, eight_lanes);
        t += 4;
    }
    if (t == count) return;
    PhasorTriple padded[4];
    Harmonic results[4];
    for (std::size_t p = 0; p < 4; ++p) padded[p] = triples[std::min(t + p, count - 1)];
    interpolate_block<4>(padded, results, eight_lanes);
    std::copy(results, results + (count - t), out + t);
}
#else
bool wide_lanes_available() { return false; }

void interpolate_many(const PhasorTriple* triples, std::size_t count, Harmonic* out, bool) {
    for (std::size_t t = 0; t < count; ++t) {
        out[t] = interpolate(*triples[t].s1, *triples[t].s2, *triples[t].s3, *triples[t].w);
    }
}
#endif

void interpolate_position(std::int32_t nhc, const NodeHarmonics& harmonics, const Weights& w, Harmonic* out) {
    for (std::int32_t k = 1; k <= nhc; ++k) {
        const std::size_t at = static_cast<std::size_t>(k);
        *out++ = interpolate(node_phasors(harmonics.slot(1)[at]), node_phasors(harmonics.slot(2)[at]),
                             node_phasors(harmonics.slot(3)[at]), w);
    }
}

}  // namespace tides
