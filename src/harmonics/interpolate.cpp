// Each operation is one 32-bit rounding in the order written; sine and cosine come from one
// sincosf call, arc cosine and square root are the float functions of the C library (sincosf
// gives the bits of sinf and cosf, which a test holds it to). The quotient R / A is clamped to
// [-1, 1]: when the squares of tiny components underflow it can round above 1, and the arc
// cosine would give NaN for a valid input. interpolate_many takes four triples, twelve values,
// at a time, on four lanes per operation, each lane the operations of weighted_sum and
// amplitude_phase in their order (the clamp by min and max, whose operand order keeps a NaN
// quotient as the comparisons do); four triples with a NaN among their values are made again one
// by one, so that the NaN is the one the one-by-one code gives.
#include "harmonics/interpolate.h"

#include <algorithm>
#include <cmath>

#include "harmonics/angles.h"
#include "harmonics/arc_cosine.h"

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

// amplitude_phase of four phasors, real parts r and imaginary parts i, into amplitudes and phases.
[[gnu::always_inline]] inline void amplitude_phase_lanes(__m128 r, __m128 i, __m128& amp, __m128& pha) {
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    amp = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(r, r), _mm_mul_ps(i, i)));
    // min(1, q) is q when q is NaN, max(-1, q) too.
    const __m128 quotient = _mm_max_ps(_mm_set1_ps(-1.0f), _mm_min_ps(one, _mm_div_ps(r, amp)));
    const __m128 degrees = _mm_div_ps(_mm_mul_ps(arc_cosine(quotient), _mm_set1_ps(180.0f)), _mm_set1_ps(pi));
    const __m128 below = _mm_cmplt_ps(i, zero);
    const __m128 turned =
        _mm_or_ps(_mm_and_ps(below, _mm_sub_ps(_mm_set1_ps(360.0f), degrees)), _mm_andnot_ps(below, degrees));
    pha = _mm_andnot_ps(_mm_cmpeq_ps(amp, zero), turned);
}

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

// Four triples into out[0 .. 4). The weighted sums are made on the phasors as they lie, real
// and imaginary parts side by side: the first two quantities of each triple in one vector, the
// third of two triples in another; each operation of a lane is that of weighted_sum. Amplitude
// and phase then take the real and imaginary parts of four values apart.
void interpolate_four(const PhasorTriple* triples, Harmonic* out) {
    __m128 heads[4], w1[4], w2[4], w3[4];
    for (int t = 0; t < 4; ++t) {
        const PhasorTriple& triple = triples[t];
        w1[t] = _mm_set1_ps(triple.w->sta1);
        w2[t] = _mm_set1_ps(triple.w->sta2);
        w3[t] = _mm_set1_ps(triple.w->sta3);
        heads[t] = weighted_sum_lanes(head_of(triple.s1), head_of(triple.s2), head_of(triple.s3), w1[t], w2[t], w3[t]);
    }
    __m128 tails[2];
    for (int h = 0; h < 2; ++h) {
        const PhasorTriple& a = triples[2 * h];
        const PhasorTriple& b = triples[2 * h + 1];
        tails[h] = weighted_sum_lanes(tails_of(a.s1, b.s1), tails_of(a.s2, b.s2), tails_of(a.s3, b.s3),
                                      _mm_movelh_ps(w1[2 * h], w1[2 * h + 1]), _mm_movelh_ps(w2[2 * h], w2[2 * h + 1]),
                                      _mm_movelh_ps(w3[2 * h], w3[2 * h + 1]));
    }
    // Values by group: triples 0 and 1, quantities 0 and 1; triples 2 and 3 the same; quantity
    // 2 of the four triples.
    const __m128 pairs[3][2] = {{heads[0], heads[1]}, {heads[2], heads[3]}, {tails[0], tails[1]}};
    __m128 amp[3], pha[3];
    __m128 undefined = _mm_setzero_ps();
    for (int g = 0; g < 3; ++g) {
        const __m128 re = _mm_shuffle_ps(pairs[g][0], pairs[g][1], _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 im = _mm_shuffle_ps(pairs[g][0], pairs[g][1], _MM_SHUFFLE(3, 1, 3, 1));
        amplitude_phase_lanes(re, im, amp[g], pha[g]);
        undefined = _mm_or_ps(undefined, _mm_cmpunord_ps(pha[g], pha[g]));
    }
    // A NaN anywhere on a value's way ends in its phase. Which NaN comes out depends on the order
    // of the operands of each operation, which the compiler chooses: such values are made by
    // interpolate itself.
    if (_mm_movemask_ps(undefined) != 0) {
        for (int t = 0; t < 4; ++t) out[t] = interpolate(*triples[t].s1, *triples[t].s2, *triples[t].s3, *triples[t].w);
        return;
    }
    // Triple t's six floats: amplitude and phase of quantities 0, 1, 2.
    for (int g = 0; g < 2; ++g) {
        _mm_storeu_ps(&out[2 * g].quantities[0].amp, _mm_unpacklo_ps(amp[g], pha[g]));
        _mm_storeu_ps(&out[2 * g + 1].quantities[0].amp, _mm_unpackhi_ps(amp[g], pha[g]));
    }
    const __m128 low = _mm_unpacklo_ps(amp[2], pha[2]), high = _mm_unpackhi_ps(amp[2], pha[2]);
    _mm_storel_pi(reinterpret_cast<__m64*>(&out[0].quantities[2].amp), low);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&out[1].quantities[2].amp), low);
    _mm_storel_pi(reinterpret_cast<__m64*>(&out[2].quantities[2].amp), high);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&out[3].quantities[2].amp), high);
}

}  // namespace

void interpolate_many(const PhasorTriple* triples, std::size_t count, Harmonic* out) {
    std::size_t t = 0;
    for (; t + 4 <= count; t += 4) interpolate_four(triples + t, out + t);
    if (t == count) return;
    PhasorTriple padded[4];
    Harmonic results[4];
    for (std::size_t p = 0; p < 4; ++p) padded[p] = triples[std::min(t + p, count - 1)];
    interpolate_four(padded, results);
    std::copy(results, results + (count - t), out + t);
}
#else
void interpolate_many(const PhasorTriple* triples, std::size_t count, Harmonic* out) {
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
