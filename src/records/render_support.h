// Pieces shared by the field renderers of field_render.cpp, render_fixed.cpp and
// render_exponent.cpp: the float taken apart into its exact binary value, digit writers that
// fill a buffer from its end, padding, the words for values that are not finite, and the
// std::to_chars renderings used for the field shapes that the integer paths do not cover. Every
// writer here is given the exact place of its characters; none allocates.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace tides::render {

// |value| = mantissa * 2^exponent exactly, mantissa < 2^24; a zero has mantissa 0.
struct FloatParts {
    bool negative;
    bool finite;
    std::uint32_t mantissa;
    int exponent;
};

inline FloatParts take_apart(float value) {
    std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    std::uint32_t biased = (bits >> 23) & 0xffu;
    std::uint32_t fraction = bits & 0x7fffffu;
    FloatParts parts{(bits >> 31) != 0, biased != 0xffu, fraction, -149};
    if (biased != 0) {
        parts.mantissa = fraction | 0x800000u;
        parts.exponent = static_cast<int>(biased) - 150;
    }
    return parts;
}

inline constexpr std::uint64_t power_of_ten[] = {
    1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull, 100000000ull,
    1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull,
    100000000000000ull, 1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
    1000000000000000000ull, 10000000000000000000ull};

// "00" "01" ... "99": two digits per division halves the divisions.
inline constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the `count` lowest decimal digits of `value` so that they end just before `end`, and
// returns their first character; `value` keeps the digits above them.
template <class Unsigned>
inline char* put_low_digits(char* end, Unsigned& value, int count) {
    for (; count >= 2; count -= 2) {
        unsigned pair = static_cast<unsigned>(value % 100);
        value /= 100;
        end -= 2;
        std::memcpy(end, digit_pairs + 2 * pair, 2);
    }
    if (count == 1) {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return end;
}

// Writes all digits of `value` (one 0 for zero) so that they end just before `end`.
template <class Unsigned>
inline char* put_digits(char* end, Unsigned value) {
    while (value >= 100) {
        unsigned pair = static_cast<unsigned>(value % 100);
        value /= 100;
        end -= 2;
        std::memcpy(end, digit_pairs + 2 * pair, 2);
    }
    if (value >= 10) {
        end -= 2;
        std::memcpy(end, digit_pairs + 2 * value, 2);
    } else {
        *--end = static_cast<char>('0' + value);
    }
    return end;
}

inline char* fill_asterisks(char* out, int width) {
    std::memset(out, '*', static_cast<std::size_t>(width));
    return out + width;
}

// Blanks from `out` up to `first`, the first character of a right-justified rendering.
inline void pad_to(char* out, char* first) { std::memset(out, ' ', static_cast<std::size_t>(first - out)); }

char* render_not_finite(char* out, float value, int width);

// The renderings through std::to_chars with a precision, for any width and count of digits.
char* render_fixed_general(char* out, float value, int width, int decimals);
char* render_exponent_general(char* out, float value, int width, int digits);

}  // namespace tides::render
