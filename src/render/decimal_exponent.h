// The decimal exponent of a float, exactly: for each power of ten that a float can come near,
// the smallest float at or above it, found at compile time by comparisons in 128-bit integers
// (10^k is split into 5^k * 2^k so that the power of two joins the float's own). A renderer of
// Ew.d tells the two decimal exponents that one binade holds apart by one comparison of bit
// patterns against this table. Shared by render_exponent.cpp and amplitude_phase_render.h.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "render/render_support.h"

namespace tides::render {

__extension__ typedef unsigned __int128 Wide;

inline constexpr auto powers_of_five = [] {
    std::array<Wide, 56> powers{};  // 5^55 < 2^128
    powers[0] = 1;
    for (std::size_t k = 1; k < powers.size(); ++k) powers[k] = powers[k - 1] * 5;
    return powers;
}();

// floor(k * log10(2)) for |k| < 2600: 315653 / 2^20 is log10(2) to within 1e-7.
constexpr int floor_log10_of_power_of_two(int k) { return (k * 315653) >> 20; }

// Whether m * 2^e >= 10^k, exactly, for a float within a factor 8 of 10^k (which keeps every
// product below 2^128).
constexpr bool at_least_power_of_ten(std::uint32_t m, int e, int k) {
    if (k >= 0) {
        // m * 2^(e-k) >= 5^k
        if (e >= k) return (Wide{m} << (e - k)) >= powers_of_five[static_cast<std::size_t>(k)];
        return Wide{m} >= powers_of_five[static_cast<std::size_t>(k)] << (k - e);
    }
    // m * 5^j >= 2^(-e-j) with j = -k
    const int j = -k;
    if (e + j >= 0) return true;
    return Wide{m} * powers_of_five[static_cast<std::size_t>(j)] >= Wide{1} << (-e - j);
}

// The pattern of the smallest float >= 10^k, for the k that the estimate below can give.
inline constexpr int lowest_power = -44;  // 10^-44 is between the two smallest subnormal binades
inline constexpr int highest_power = 39;  // above every float
inline constexpr auto power_of_ten_floors = [] {
    std::array<std::uint32_t, highest_power - lowest_power + 1> floors{};
    for (int k = lowest_power; k <= highest_power; ++k) {
        // The binades of 2^(a-2) to 2^(a+2), a = floor(k * log2(10)), hold 10^k; search them.
        const int a = (k * 217706) >> 16;  // 217706 / 2^16 is log2(10) to within 1e-6
        auto pattern_of_power_of_two = [](int b) -> std::uint32_t {
            if (b < -149) return 0;
            if (b > 127) return 0x7f800000u;
            return b >= -126 ? static_cast<std::uint32_t>(b + 127) << 23 : std::uint32_t{1} << (b + 149);
        };
        std::uint32_t low = pattern_of_power_of_two(a - 2);   // below 10^k
        std::uint32_t high = pattern_of_power_of_two(a + 2);  // at least 10^k, or infinity
        while (low + 1 < high) {
            const std::uint32_t middle = low + (high - low) / 2;
            const FloatParts parts = take_apart(std::bit_cast<float>(middle));
            (at_least_power_of_ten(parts.mantissa, parts.exponent, k) ? high : low) = middle;
        }
        floors[static_cast<std::size_t>(k - lowest_power)] = high;
    }
    return floors;
}();

// "E+xx" as the bytes of a word, little-endian, for |exponent| < 100, at compile time.
constexpr std::uint32_t exponent_word(int exponent) {
    const int magnitude = exponent < 0 ? -exponent : exponent;
    return 'E' | static_cast<std::uint32_t>(exponent < 0 ? '-' : '+') << 8 |
           static_cast<std::uint32_t>('0' + magnitude / 10) << 16 |
           static_cast<std::uint32_t>('0' + magnitude % 10) << 24;
}

}  // namespace tides::render
