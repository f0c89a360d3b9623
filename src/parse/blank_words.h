// Blank-separated records (blank_tokens.h) read a 64-bit word at a time: their tokens found from
// masks of the blank bytes, and the tokens of the common shapes read from one word each, the
// reals of the database's shape (an optional sign, then at most eight characters, digits with at
// most one point and at most seven digits) and integers of at most eight digits after an optional
// sign. Such a real is a short decimal (short_decimal.h) with w < 10^7, and the word gives the
// same integer w and the same count of decimals as the digit by digit scan of parse_free_real, so
// the very same float; such an integer is below 10^8, where parse_free_integer has no range to
// watch. The mesh's coordinates (eight digits and a point) are read from a word and one byte more. Any other token goes to parse_free_real or parse_free_integer itself. With the token
// boundaries from masks, no token's reading waits for the scan of the one before it: the
// processor reads several at once. Relies on a little-endian machine (digit_run.h).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "parse/blank_tokens.h"
#include "parse/decimal_to_float.h"
#include "parse/number_parse.h"
#include "parse/short_decimal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tides {

namespace blank_word {

constexpr std::uint64_t bytes_of(unsigned char c) { return 0x0101010101010101 * c; }
constexpr std::uint64_t high_bits = 0x8080808080808080;
constexpr std::uint64_t low_bits = 0x7f7f7f7f7f7f7f7f;

// 0x80 in each byte of x that is not zero, 0 in the others; no carry crosses a byte, as
// (x & 0x7f) + 0x7f is at most 0xfe.
inline std::uint64_t nonzero_bytes(std::uint64_t x) { return (((x & low_bits) + low_bits) | x) & high_bits; }

// 0x80 in each byte that is neither a blank nor a tab.
inline std::uint64_t nonblank_bytes(std::uint64_t word) {
    return nonzero_bytes(word ^ bytes_of(' ')) & nonzero_bytes(word ^ bytes_of('\t'));
}

// 0x80 in each byte of the digit values (characters xor '0') that is no digit: one whose low
// seven bits reach 10 (adding 0x76 sets its top bit, again with no carry) or whose top bit is set.
inline std::uint64_t nondigit_bytes(std::uint64_t values) {
    return (((values & low_bits) + bytes_of(0x76)) | values) & high_bits;
}

// The integer of digit values 0..9 in the bytes of v, the first byte the most significant (bytes
// of value 0 before the digits add nothing); as eight_digits_value in digit_run.h.
inline std::uint64_t digit_values_integer(std::uint64_t v) {
    v = v * 10 + (v >> 8);
    const std::uint64_t pairs_0_2 = v & 0x000000ff000000ff;
    const std::uint64_t pairs_1_3 = (v >> 16) & 0x000000ff000000ff;
    return (pairs_0_2 * (100 + (std::uint64_t{1000000} << 32)) + pairs_1_3 * (1 + (std::uint64_t{10000} << 32))) >> 32;
}

inline std::uint64_t load_word(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

// Bit i set when byte i of the 64 at p is neither a blank nor a tab.
inline std::uint64_t nonblank_bits(const char* p) {
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    std::uint64_t blanks = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const __m128i is_blank = _mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(v, tab));
        blanks |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(is_blank))} << (16 * i);
    }
    return ~blanks;
#else
    // The top bit of each byte gathered into bits 56..63 by one multiply: the bytes' 0x01 bits
    // land in distinct places, with no carry into those eight.
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) {
        bits |= (((nonblank_bytes(load_word(p + 8 * i)) >> 7) * 0x0102040810204080) >> 56) << (8 * i);
    }
    return bits;
#endif
}

}  // namespace blank_word

// As parse_free_real(token, value) == ParseStatus::ok. The bytes from the token's start up to
// `readable_end` (at or past the token's end) may be loaded; none past it is. Besides the
// database's shape, eight digits and a point after the sign (the mesh's coordinates) are read
// from a word and the byte after it: below 2^24 as a short decimal again; from 2^24 on, the
// number has eight significant digits from its first character, and parse_free_real's exact
// scan would hand round_significant_digits exactly the digits given here.
[[gnu::always_inline]] inline bool read_blank_real(std::string_view token, const char* readable_end, float& value) {
    using namespace blank_word;
    const char* s = token.data();
    const std::size_t n = token.size();
    if (n != 0) {
        const bool negative = *s == '-';
        const std::size_t sign = negative || *s == '+';
        const std::size_t m = n - sign;  // the characters after the sign, 1 .. 9 on the paths
        if (m - 1 < 9 && readable_end - (s + sign) >= 8) {
            const std::uint64_t values = load_word(s + sign) ^ bytes_of('0');
            if (m <= 8) {
                // The bytes past the token are left out of the test; m = 8 keeps all.
                const std::uint64_t nondigit = nondigit_bytes(values) & (~std::uint64_t{0} >> (64 - 8 * m));
                const bool point = nondigit != 0;
                const int a = point ? std::countr_zero(nondigit) >> 3 : static_cast<int>(m);  // digits before the point
                const int k = static_cast<int>(m) - point;                                    // digits in all, 1 .. 7
                // At most one character other than digits, the point.
                if (static_cast<unsigned>(k - 1) < 7 && (nondigit & (nondigit - 1)) == 0 &&
                    (!point || s[sign + a] == '.')) {
                    // The digits with the point taken out (the bytes after it moved down by
                    // one), then right-aligned in the word; bytes past them shift out.
                    const std::uint64_t before_point = (std::uint64_t{1} << (8 * a)) - 1;  // a <= 7 here
                    const std::uint64_t digits = (values & before_point) | ((values >> 8) & ~before_point);
                    value = short_decimal_value(
                        static_cast<std::uint32_t>(digit_values_integer(digits << (64 - 8 * k))), k - a, negative);
                    return true;
                }
            } else {
                // Nine characters: eight digits and a point, in the word or the byte after it.
                const std::uint64_t nondigit = nondigit_bytes(values);
                const unsigned ninth = static_cast<unsigned char>(s[sign + 8]) - unsigned{'0'};
                const bool point_in_word = nondigit != 0;
                const int a = point_in_word ? std::countr_zero(nondigit) >> 3 : 8;  // digits before the point
                if ((nondigit & (nondigit - 1)) == 0 &&
                    (point_in_word ? s[sign + a] == '.' && ninth < 10 : s[sign + 8] == '.')) {
                    std::uint64_t digits = values;
                    if (point_in_word) {
                        const std::uint64_t before_point = (std::uint64_t{1} << (8 * a)) - 1;
                        digits =
                            (values & before_point) | ((values >> 8) & ~before_point) | (std::uint64_t{ninth} << 56);
                    }
                    const auto w = static_cast<std::uint32_t>(digit_values_integer(digits));
                    if (w < std::uint32_t{1} << 24) {
                        value = short_decimal_value(w, 8 - a, negative);
                        return true;
                    }
                    // No leading zero: the first digit is the first character or follows the point.
                    const char* const first = a == 0 ? s + sign + 1 : s + sign;
                    const SignificantDigits significant{first, s + n, w, 8, 8, a};
                    return round_significant_digits(significant, negative, value) == ParseStatus::ok;
                }
            }
        }
    }
    return parse_free_real(token, value) == ParseStatus::ok;
}

// As parse_free_integer(token, value) == ParseStatus::ok, with the same bytes loaded as by
// read_blank_real.
[[gnu::always_inline]] inline bool read_blank_integer(std::string_view token, const char* readable_end,
                                                      std::int32_t& value) {
    using namespace blank_word;
    const char* s = token.data();
    const std::size_t n = token.size();
    if (n != 0) {
        const bool negative = *s == '-';
        const std::size_t sign = negative || *s == '+';
        const std::size_t m = n - sign;  // the digits, 1 .. 8 on the path
        if (m - 1 < 8 && readable_end - (s + sign) >= 8) {
            const std::uint64_t values = load_word(s + sign) ^ bytes_of('0');
            if ((nondigit_bytes(values) & (~std::uint64_t{0} >> (64 - 8 * m))) == 0) {
                const auto magnitude = static_cast<std::int32_t>(digit_values_integer(values << (64 - 8 * m)));
                value = negative ? -magnitude : magnitude;
                return true;
            }
        }
    }
    return parse_free_integer(token, value) == ParseStatus::ok;
}

// Calls take(i, token) on the tokens i = 0, 1, ... count - 1 of `record` in order, the tokens
// next_blank_token finds, until a call returns false; true when there were `count` tokens and
// every call returned true. Bytes from the record's start up to `readable_end` (at or past its
// end) may be loaded. The blank bits of 64 bytes at a time give the places where tokens start and
// end, so the scan holds no branch per byte, and no token's reading waits for it.
template <class Take>
bool take_blank_tokens(std::string_view record, std::size_t count, const char* readable_end, Take take) {
    using namespace blank_word;
    if (count == 0) return true;
    const char* const p = record.data();
    const std::size_t size = record.size();
    std::size_t taken = 0;
    std::size_t start = 0;
    bool in_token = false;
    std::uint64_t before = 0;  // 1 when the byte before the chunk is in a token
    for (std::size_t at = 0; at < size; at += 64) {
        std::uint64_t nonblank;
        if (readable_end - (p + at) >= 64) {
            nonblank = nonblank_bits(p + at);
        } else {
            char chunk[64];
            std::memset(chunk, ' ', sizeof chunk);
            std::memcpy(chunk, p + at, size - at < 64 ? size - at : 64);
            nonblank = nonblank_bits(chunk);
        }
        if (size - at < 64) nonblank &= (std::uint64_t{1} << (size - at)) - 1;  // past the record: blanks
        const std::uint64_t shifted = (nonblank << 1) | before;
        before = nonblank >> 63;
        // A token starts at a non-blank after a blank and ends at a blank after a non-blank;
        // starts and ends alternate.
        std::uint64_t events = nonblank ^ shifted;
        while (events != 0) {
            const std::size_t place = at + static_cast<std::size_t>(std::countr_zero(events));
            events &= events - 1;
            if (in_token) {
                if (!take(taken, std::string_view(p + start, place - start))) return false;
                if (++taken == count) return true;
            }
            start = place;
            in_token = !in_token;
        }
    }
    return in_token && taken + 1 == count && take(taken, std::string_view(p + start, size - start));
}

}  // namespace tides
