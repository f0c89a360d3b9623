// The lane arc cosine, four lanes and (where the processor has AVX2) eight, against the C
// library's acosf, bit for bit, on a dense sample of the 32-bit patterns and on every pattern
// near the edges of its branches (bench/arc_cosine_exhaustive.cpp checks all of them). On a
// platform without it the fast design calls acosf, and there is nothing to check.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "harmonics/arc_cosine.h"
#include "harmonics/wide_lanes.h"

namespace tides {
namespace {

#ifdef TIDES_LANE_ARC_COSINE
TEST(ArcCosine, GivesTheBitsOfTheLibrarysAcosf) {
    float (*volatile library)(float) = ::acosf;  // the library's function, which the compiler cannot fold
    std::vector<std::uint32_t> patterns;
    // Every 1021st pattern: all exponents, both signs, mantissas of every shape.
    for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += 1021) {
        patterns.push_back(static_cast<std::uint32_t>(bits));
    }
    // Every pattern within 2^14 of a branch edge, both signs: 0, 2^-26 (below which acos is
    // pi/2), 0.5 (the half-angle reduction), 1 (acos(1) = 0, acos(-1) = pi, NaN beyond), and the
    // infinities and the first NaNs.
    for (const std::uint32_t edge : {0x00000000u, 0x32800000u, 0x3f000000u, 0x3f800000u, 0x7f800000u}) {
        for (std::uint32_t offset = 0; offset < (1u << 15); ++offset) {
            const std::uint32_t magnitude = edge - (1u << 14) + offset;
            if (edge == 0 && offset < (1u << 14)) continue;  // below zero would wrap
            patterns.push_back(magnitude);
            patterns.push_back(magnitude | 0x80000000u);
        }
    }
    for (const std::uint32_t nan : {0x7fc00000u, 0x7fffffffu, 0x7f800001u, 0x7fa5a5a5u, 0xffc00000u, 0xff800001u}) {
        patterns.push_back(nan);
    }
    while (patterns.size() % 8 != 0) patterns.push_back(0x3f800000u);

    for (const int width : {4, 8}) {
        SCOPED_TRACE(width == 4 ? "four lanes" : "eight lanes");
        if (width == 8 && !wide_lanes_available()) continue;
        std::int64_t differing = 0;
        for (std::size_t p = 0; p < patterns.size(); p += 8) {
            alignas(32) float x[8], lanes[8];
            for (int l = 0; l < 8; ++l) x[l] = std::bit_cast<float>(patterns[p + l]);
            if (width == 4) {
                _mm_store_ps(lanes, arc_cosine(_mm_load_ps(x)));
                _mm_store_ps(lanes + 4, arc_cosine(_mm_load_ps(x + 4)));
            } else {
                arc_cosine_wide(x, lanes);
            }
            for (int l = 0; l < 8; ++l) {
                const float expected = library(x[l]);
                if (std::bit_cast<std::uint32_t>(lanes[l]) != std::bit_cast<std::uint32_t>(expected) &&
                    ++differing <= 5) {
                    ADD_FAILURE() << std::hexfloat << "acosf(" << x[l] << ") is " << expected << ", lanes give "
                                  << lanes[l];
                }
            }
        }
        EXPECT_EQ(differing, 0) << "of " << patterns.size();
    }
    std::int64_t in_domain = 0;
    for (const std::uint32_t pattern : patterns) in_domain += std::fabs(std::bit_cast<float>(pattern)) <= 1.0f;
    EXPECT_GT(in_domain, 2'000'000);  // the sample does reach into [-1, 1] densely
}
#endif

}  // namespace
}  // namespace tides
