// Harmonic interpolation: phasors weighted and summed, amplitude and phase from the arc cosine,
// the phase branches and the clamp of R / A.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "harmonics/angles.h"
#include "harmonics/interpolate.h"

namespace tides {
namespace {

// One constituent; every slot gets the same elevation, east and north values (degrees in).
NodeHarmonics harmonics_of(const float amp[3], const float pha_degrees[3]) {
    NodeHarmonics h;
    for (int s = 1; s <= 3; ++s) {
        Harmonic harmonic;
        for (AmplitudePhase& value : harmonic.quantities) value = {amp[s - 1], pha_degrees[s - 1]};
        h.slot(s).assign(2, harmonic);
    }
    return h;
}

Harmonic interpolate(const float amp[3], const float pha[3], Weights w) {
    Harmonic result{};
    interpolate_position(1, harmonics_of(amp, pha), w, &result);
    return result;
}

TEST(Interpolation, CasesThatShowThePhaseRules) {
    struct Case {
        const char* what;
        float amp[3];
        float pha[3];
        Weights w;
        float expected_amp, amp_tolerance;
        float expected_pha, pha_tolerance;
    };
    const Case cases[] = {
        {"on node 1, phase -90", {2.0f, 5.0f, 7.0f}, {-90.0f, 10.0f, 20.0f}, {1, 0, 0}, 2.0f, 1e-6f, 270.0f, 1e-3f},
        {"on node 1, phase 450", {2.0f, 5.0f, 7.0f}, {450.0f, 10.0f, 20.0f}, {1, 0, 0}, 2.0f, 1e-6f, 90.0f, 1e-3f},
        {"all amplitudes zero", {0.0f, 0.0f, 0.0f}, {33.0f, 10.0f, 20.0f}, {0.2f, 0.3f, 0.5f}, 0.0f, 0.0f, 0.0f, 0.0f},
        {"350 and 10 degrees",
         {1.0f, 1.0f, 3.0f},
         {350.0f, 10.0f, 99.0f},
         {0.5f, 0.5f, 0},
         0.98480775f,
         1e-6f,
         0.0f,
         0.01f},
        {"0 and 180 degrees",
         {1.0f, 1.0f, 3.0f},
         {0.0f, 180.0f, 99.0f},
         {0.5f, 0.5f, 0},
         4.4e-8f,
         1e-9f,
         270.0f,
         1e-3f},
        {"359.999 degrees", {1.0f, 0.0f, 0.0f}, {359.999f, 0.0f, 0.0f}, {1, 0, 0}, 1.0f, 1e-6f, 360.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Harmonic r = interpolate(c.amp, c.pha, c.w);
        for (const AmplitudePhase& value : r.quantities) {
            EXPECT_NEAR(value.amp, c.expected_amp, c.amp_tolerance);
            const float pha = value.pha;
            const float distance = std::fabs(pha - c.expected_pha);
            // A phase near 0 may come out just below 360.
            EXPECT_LE(c.expected_pha == 0.0f ? std::fmin(distance, 360.0f - pha) : distance, c.pha_tolerance) << pha;
        }
    }
}

TEST(Interpolation, ZeroImaginaryPartGivesExactlyZeroOr180) {
    EXPECT_EQ(amplitude_phase({2.0f, 0.0f}).pha, 0.0f);
    EXPECT_EQ(amplitude_phase({2.0f, -0.0f}).pha, 0.0f);
    EXPECT_EQ(amplitude_phase({-2.0f, 0.0f}).pha, 180.0f);
    EXPECT_EQ(amplitude_phase({-2.0f, -0.0f}).pha, 180.0f);
    EXPECT_EQ(amplitude_phase({0.0f, 0.0f}).amp, 0.0f);
    EXPECT_EQ(amplitude_phase({0.0f, 0.0f}).pha, 0.0f);
}

TEST(Interpolation, TinyAmplitudeStillGivesAPhase) {
    // Components whose squares underflow: R / A can round above 1 in magnitude.
    int rounded_above_one = 0;
    for (float r = 1e-22f; r < 1e-19f; r *= 1.0137f) {
        for (float sign : {1.0f, -1.0f}) {
            const float real = sign * r;
            const AmplitudePhase ap = amplitude_phase({real, 1e-30f});
            EXPECT_TRUE(ap.pha >= 0.0f && ap.pha <= 180.0f) << real << " gives " << ap.pha;
            if (std::fabs(real / std::sqrt(real * real)) > 1.0f) {
                ++rounded_above_one;
                EXPECT_EQ(ap.pha, sign > 0 ? 0.0f : 180.0f) << real;
            }
        }
    }
    EXPECT_GT(rounded_above_one, 0);  // the range does reach the case
}

TEST(Interpolation, UndefinedWeightsGiveUndefinedValues) {
    const float amp[3] = {1.0f, 1.0f, 1.0f}, pha[3] = {10.0f, 20.0f, 30.0f};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Harmonic r = interpolate(amp, pha, {nan, nan, nan});
    for (const AmplitudePhase& value : r.quantities) {
        EXPECT_TRUE(std::isnan(value.amp));
        EXPECT_TRUE(std::isnan(value.pha));
    }
}

TEST(Interpolation, NoConstituentsWritesNothing) {
    Harmonic untouched{};
    untouched.quantities[0].amp = 5.0f;
    const float amp[3] = {1, 1, 1}, pha[3] = {0, 0, 0};
    interpolate_position(0, harmonics_of(amp, pha), {1, 0, 0}, &untouched);
    EXPECT_EQ(untouched.quantities[0].amp, 5.0f);
}

// node_phasor takes sine and cosine from one sincosf call where the independent model calls
// sinf and cosf. They agree bit for bit: on every angle made from a phase of up to three
// decimals between -720 and 1080 degrees, and on every 97th float of all finite floats. The
// separate functions are called through pointers, so the compiler cannot merge them into
// sincosf itself.
TEST(Interpolation, SincosfGivesTheBitsOfSinfAndCosf) {
    float (*volatile sine_of)(float) = ::sinf;
    float (*volatile cosine_of)(float) = ::cosf;
    std::int64_t differing = 0, compared = 0;
    auto compare = [&](float angle) {
        float sine = 0.0f, cosine = 0.0f;
        ::sincosf(angle, &sine, &cosine);
        const float separate_sine = sine_of(angle), separate_cosine = cosine_of(angle);
        if (std::bit_cast<std::uint32_t>(sine) != std::bit_cast<std::uint32_t>(separate_sine) ||
            std::bit_cast<std::uint32_t>(cosine) != std::bit_cast<std::uint32_t>(separate_cosine)) {
            if (++differing <= 5) ADD_FAILURE() << "angle " << angle << ": sine " << sine << " / " << separate_sine;
        }
        ++compared;
    };
    for (std::int32_t millidegrees = -720000; millidegrees <= 1080000; ++millidegrees) {
        compare(degrees_to_radians(static_cast<float>(millidegrees) / 1000.0f));
    }
    for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += 97) {
        const float angle = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        if (std::isfinite(angle)) compare(angle);
    }
    EXPECT_EQ(differing, 0) << "of " << compared;
}

// interpolate_many, which the fast design takes, on four lanes and on eight (where the processor
// has AVX2), against interpolate one value at a time, bit for bit: seeded random phasors and weights, with components that are zero (both signs), tiny
// (squares that underflow, quotients that round past 1), huge (squares that overflow), infinite
// or NaN, on every count of triples up to a few blocks (the last block partly filled).
TEST(Interpolation, ManyAtOnceGivesTheBitsOfOneAtATime) {
    std::mt19937 random(20270102);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float denormal = std::numeric_limits<float>::denorm_min();
    const float specials[] = {0.0f,   -0.0f, 1e-30f, -1e-30f,  1e-22f, -3e-20f, 1e30f,
                              -2e25f, inf,   nan,    denormal, 1.0f,   -1.0f};
    auto component = [&]() {
        const std::uint32_t pick = random() % 8;
        if (pick == 0) return specials[random() % std::size(specials)];
        return std::uniform_real_distribution<float>(-3.0f, 3.0f)(random);
    };
    auto weight = [&]() {
        if (random() % 16 == 0) return specials[random() % std::size(specials)];
        return std::uniform_real_distribution<float>(-0.1f, 1.1f)(random);
    };
    constexpr std::size_t node_count = 97, weight_count = 31;
    std::vector<HarmonicPhasors> nodes(node_count);
    std::vector<Weights> weights(weight_count);
    std::int64_t differing = 0, compared = 0;
    for (int round = 0; round < 1000; ++round) {
        for (HarmonicPhasors& node : nodes) {
            for (Phasor& p : node.quantities) p = {component(), component()};
        }
        for (Weights& w : weights) w = {weight(), weight(), weight()};
        // A phasor and its opposite in two slots: sums of exactly zero.
        nodes[1] = nodes[0];
        for (Phasor& p : nodes[1].quantities) p = {-p.r, -p.i};
        weights[0] = {0.5f, 0.5f, 0.0f};
        const std::size_t count = static_cast<std::size_t>(round % 21);
        std::vector<PhasorTriple> triples;
        for (std::size_t t = 0; t < count; ++t) {
            const bool opposite = random() % 8 == 0;
            triples.push_back({&nodes[opposite ? 0 : random() % node_count],
                               &nodes[opposite ? 1 : random() % node_count], &nodes[random() % node_count],
                               &weights[opposite ? 0 : random() % weight_count]});
        }
        for (const bool eight_lanes : {false, true}) {
            std::vector<Harmonic> many(count + 1);
            many[count].quantities[0].amp = 7.0f;  // past the last: must stay as it is
            interpolate_many(triples.data(), count, many.data(), eight_lanes);
            for (std::size_t t = 0; t < count; ++t) {
                const Harmonic single = interpolate(*triples[t].s1, *triples[t].s2, *triples[t].s3, *triples[t].w);
                for (std::size_t q = 0; q < quantity_count; ++q) {
                    const AmplitudePhase a = many[t].quantities[q], b = single.quantities[q];
                    ++compared;
                    if ((std::bit_cast<std::uint32_t>(a.amp) != std::bit_cast<std::uint32_t>(b.amp) ||
                         std::bit_cast<std::uint32_t>(a.pha) != std::bit_cast<std::uint32_t>(b.pha)) &&
                        ++differing <= 5) {
                        ADD_FAILURE() << std::hexfloat << (eight_lanes ? "eight" : "four") << " lanes, triple " << t
                                      << " quantity " << q << ": " << a.amp << " " << a.pha << " against " << b.amp
                                      << " " << b.pha;
                    }
                }
            }
            EXPECT_EQ(many[count].quantities[0].amp, 7.0f);
        }
    }
    EXPECT_EQ(differing, 0) << "of " << compared;
}

}  // namespace
}  // namespace tides
