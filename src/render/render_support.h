// Pieces shared by the field renderers of field_render.cpp, render_fixed.cpp and
// render_exponent.cpp: the float taken apart into its exact binary value, digit writers that
// fill a buffer from its end, eight digits at a time as the bytes of one word (for the shapes
// the tool writes most, on little-endian machines), padding, the words for values that are not
// finite, and the std::to_chars renderings used for the field shapes that the integer paths do
// not cover. Every writer here is given the exact place of its characters; none allocates.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tides::render {

// |value| = mantissa * 2^exponent exactly, mantissa < 2^24; a zero has mantissa 0. `magnitude`
// is the bit pattern of |value|, which orders the finite floats of one sign as integers.
struct FloatParts {
    bool negative;
    bool finite;
    std::uint32_t mantissa;
    int exponent;
    std::uint32_t magnitude;
};

constexpr FloatParts take_apart(float value) {
    std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    std::uint32_t biased = (bits >> 23) & 0xffu;
    std::uint32_t fraction = bits & 0x7fffffu;
    FloatParts parts{(bits >> 31) != 0, biased != 0xffu, fraction, -149, bits & 0x7fffffffu};
    if (biased != 0) {
        parts.mantissa = fraction | 0x800000u;
        parts.exponent = static_cast<int>(biased) - 150;
    }
    return parts;
}

inline constexpr std::uint64_t power_of_ten[] = {1ull,
                                                 10ull,
                                                 100ull,
                                                 1000ull,
                                                 10000ull,
                                                 100000ull,
                                                 1000000ull,
                                                 10000000ull,
                                                 100000000ull,
                                                 1000000000ull,
                                                 10000000000ull,
                                                 100000000000ull,
                                                 1000000000000ull,
                                                 10000000000000ull,
                                                 100000000000000ull,
                                                 1000000000000000ull,
                                                 10000000000000000ull,
                                                 100000000000000000ull,
                                                 1000000000000000000ull,
                                                 10000000000000000000ull};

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

// Exactly `count` digits of `value` (below 10^count, count <= 8), ending just before `end`. The
// halves come from independent divisions, so their chains overlap.
template <int count>
inline void put_exact_digits(char* end, std::uint32_t value) {
    static_assert(count >= 0 && count <= 8);
    if constexpr (count > 4) {
        put_exact_digits<4>(end, value % 10000);
        put_exact_digits<count - 4>(end - 4, value / 10000);
    } else if constexpr (count >= 2) {
        std::memcpy(end - 2, digit_pairs + 2 * (value % 100), 2);
        put_exact_digits<count - 2>(end - 2, value / 100);
    } else if constexpr (count == 1) {
        end[-1] = static_cast<char>('0' + value);
    }
}

// The characters of a digit pair as they lie in memory, first digit in the lowest byte on a
// little-endian machine.
inline std::uint64_t pair_bits(std::uint32_t pair) {
    std::uint16_t bits;
    std::memcpy(&bits, digit_pairs + 2 * pair, 2);
    return bits;
}

// Two numbers below 10^4, in the low and the high 32 bits of `lanes`, as eight digits with their
// leading zeros: the bytes of a word with the first digit of the low lane in the lowest byte
// (little-endian only). The two lanes of four digits become four lanes of two, then eight of
// one; each step divides every lane at once by a multiplication with a fixed-point reciprocal
// that is exact over the lane's range (x * 10486 >> 20 is x / 100 for x < 10^4, x * 103 >> 10
// is x / 10 for x < 100), and no lane's product reaches the next lane.
inline std::uint64_t digits_of_lanes(std::uint64_t lanes) {
    std::uint64_t high = (lanes * 10486 >> 20) & 0x0000007f0000007fu;
    lanes = high | (lanes - high * 100) << 16;
    high = (lanes * 103 >> 10) & 0x000f000f000f000fu;
    lanes = high | (lanes - high * 10) << 8;
    return lanes + 0x3030303030303030u;
}

// The eight digits of `value` < 10^8, as above.
inline std::uint64_t eight_digits(std::uint32_t value) {
    return digits_of_lanes(value / 10000 | std::uint64_t{value % 10000} << 32);
}

// `word` holds `count` <= 8 digit characters in its low bytes, the first digit lowest
// (little-endian only). Its leading zeros become blanks, all but the units digit, and the blank
// before the first digit left becomes the minus sign when `negative`; the caller has made sure
// that there is one. No branch depends on the value: the leading zeros are the low zero bytes
// of word ^ "00000000".
template <int count>
inline std::uint64_t blank_leading_zeros(std::uint64_t word, bool negative) {
    static_assert(count >= 1 && count <= 8);
    constexpr std::uint64_t zeros = 0x3030303030303030u;
    constexpr std::uint64_t blanks = 0x2020202020202020u;
    const std::uint64_t marks = (word ^ zeros) | (std::uint64_t{1} << (8 * (count - 1)));
    const int leading = std::countr_zero(marks) >> 3;
    const std::uint64_t kept = ~std::uint64_t{0} << (8 * leading);
    word = (word & kept) | (blanks & ~kept);
    // ' ' ^ '-' turns a blank into the sign.
    const std::uint64_t sign = std::uint64_t{' ' ^ '-'} << (8 * ((leading - 1) & 7));
    return word ^ (sign & (0 - std::uint64_t{negative}));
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
