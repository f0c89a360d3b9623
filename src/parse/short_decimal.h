// The value of a short decimal, the form the input files are mostly made of: digits read as one
// integer w below 2^24 with k <= 10 of them after the point, so the number is exactly w / 10^k.
// Both operands are exact floats (w fits the 24-bit significand; 10^k = 2^k 5^k with
// 5^k <= 5^10 = 9765625 < 2^24), and an IEEE division of exact operands is the quotient rounded
// once to nearest, ties to even: the correctly rounded float, as the exact parser gives it. The
// quotient is 0 or lies in [10^-10, 2^24), within the normal range, so no overflow or subnormal
// rounding can enter. (The build keeps floats in SSE registers: no wider intermediate.) Every
// reader of short decimals ends here, so each gives the very same float.
#pragma once

#include <cstdint>

namespace tides {

inline float short_decimal_value(std::uint32_t w, int decimals, bool negative) {
    static constexpr float exact_powers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    const float f = static_cast<float>(w) / exact_powers[decimals];
    return negative ? -f : f;
}

}  // namespace tides
