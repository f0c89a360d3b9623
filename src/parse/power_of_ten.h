// Powers of ten as 64-bit binary mantissas, for turning decimal numbers into floats with integer
// arithmetic: 10^q lies in [mantissa, mantissa + 1) x 2^exponent, the mantissa with its top bit
// set, and equals mantissa x 2^exponent when `exact`. The table is built at compile time from
// exact integers (128-bit for 10^0..10^38, a multi-word long division for 2^k / 10^n), so no
// floating-point rounding enters it. It covers every q a decimal of up to 19 significant digits
// can need while its value lies between 10^-46 and 10^39; outside that a float is 0 or too big.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace tides {

__extension__ using Unsigned128 = unsigned __int128;

struct PowerOfTen {
    std::uint64_t mantissa;
    std::int32_t exponent;
    bool exact;
};

constexpr int min_power_of_ten = -64;
constexpr int max_power_of_ten = 38;

namespace power_of_ten_detail {

constexpr int bit_length(Unsigned128 v) {
    auto high = static_cast<std::uint64_t>(v >> 64);
    if (high != 0) return 128 - std::countl_zero(high);
    return 64 - std::countl_zero(static_cast<std::uint64_t>(v));
}

// 10^q for 0 <= q <= 38: exact below 2^128, cut to its top 64 bits.
constexpr PowerOfTen non_negative(int q) {
    Unsigned128 v = 1;
    for (int i = 0; i < q; ++i) v *= 10;
    int bits = bit_length(v);
    if (bits <= 64) return {static_cast<std::uint64_t>(v) << (64 - bits), bits - 64, true};
    int drop = bits - 64;
    bool exact = (v & ((Unsigned128{1} << drop) - 1)) == 0;
    return {static_cast<std::uint64_t>(v >> drop), drop, exact};
}

// 10^-n for 1 <= n <= 64 as floor(2^(b + 63) / 10^n), where 10^n has b bits: the quotient then
// lies strictly between 2^63 and 2^64 (10^n is no power of two). Dividing by 10 n times in turn
// gives the same floor as one division by 10^n.
constexpr PowerOfTen negative(int n) {
    constexpr int limbs = 10;  // 2^(213 + 63) at most: 277 bits
    std::array<std::uint32_t, limbs> ten_power{};
    ten_power[0] = 1;
    for (int i = 0; i < n; ++i) {
        std::uint64_t carry = 0;
        for (auto& limb : ten_power) {
            std::uint64_t t = std::uint64_t{limb} * 10 + carry;
            limb = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
    }
    int bits = 0;
    for (int i = limbs - 1; i >= 0 && bits == 0; --i) {
        if (ten_power[i] != 0) bits = 32 * i + 32 - std::countl_zero(ten_power[i]);
    }
    int shift = bits + 63;
    std::array<std::uint32_t, limbs> quotient{};
    quotient[shift / 32] = std::uint32_t{1} << (shift % 32);
    for (int i = 0; i < n; ++i) {
        std::uint64_t remainder = 0;
        for (int j = limbs - 1; j >= 0; --j) {
            std::uint64_t t = (remainder << 32) | quotient[j];
            quotient[j] = static_cast<std::uint32_t>(t / 10);
            remainder = t % 10;
        }
    }
    return {(std::uint64_t{quotient[1]} << 32) | quotient[0], -shift, false};
}

constexpr std::array<PowerOfTen, max_power_of_ten - min_power_of_ten + 1> make_table() {
    std::array<PowerOfTen, max_power_of_ten - min_power_of_ten + 1> table{};
    for (int q = min_power_of_ten; q <= max_power_of_ten; ++q) {
        table[q - min_power_of_ten] = q >= 0 ? non_negative(q) : negative(-q);
    }
    return table;
}

}  // namespace power_of_ten_detail

inline constexpr auto powers_of_ten = power_of_ten_detail::make_table();

// Every mantissa is normalised; 10^q is exact exactly while 5^q fits in 64 bits.
static_assert([] {
    for (int q = min_power_of_ten; q <= max_power_of_ten; ++q) {
        const PowerOfTen& p = powers_of_ten[q - min_power_of_ten];
        if ((p.mantissa >> 63) != 1 || p.exact != (q >= 0 && q <= 27)) return false;
    }
    return true;
}());

}  // namespace tides
