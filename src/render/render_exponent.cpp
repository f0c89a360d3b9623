// Ew.d from the exact binary value in integers. With |value| = m * 2^e, m < 2^24, and X the
// decimal exponent of the result (10^(X-1) <= |value| < 10^X before rounding), the mantissa
// digits are the integer round(m * 2^e * 10^(d-X)), ties to even. 10^q is split into 5^q * 2^q
// so that the power of two joins e: the digits are then a product shifted right, or a quotient
// by a power of five, both exact. Up to 7 digits the products stay below 2^128 (the largest,
// for the subnormal binades at 7 digits, needs 128 bits); longer mantissas go to
// std::to_chars. E12.5 and E15.6, which the tool writes millions of, have their own compiled
// shapes, and the values from about 10^-12 to 10^5 take a 64-bit path without a branch on their
// digits, its choices for each binade looked up in a table made at compile time.
#include "render/field_render.h"

#include <array>

#include "render/decimal_exponent.h"
#include "render/render_support.h"

namespace tides {

namespace {

using render::exponent_word;
using render::floor_log10_of_power_of_two;
using render::lowest_power;
using render::power_of_ten;
using render::power_of_ten_floors;
using render::powers_of_five;
using render::Wide;

constexpr int most_integer_digits = 7;

constexpr int most_narrow_five = 27;  // 5^27 < 2^63

constexpr std::uint64_t narrow_five(int k) {
    return static_cast<std::uint64_t>(powers_of_five[static_cast<std::size_t>(k)]);
}

// The whole part of an exact quotient, and where its rest lies against one half, as 0 or 1
// flags that the rounding combines without a branch on the digits.
struct Scaled {
    std::uint64_t whole;
    std::uint64_t above_half;
    std::uint64_t at_half;
};

template <class Unsigned>
Scaled make_scaled(Unsigned whole, Unsigned rest, Unsigned other_part) {
    return {static_cast<std::uint64_t>(whole), std::uint64_t{rest > other_part}, std::uint64_t{rest == other_part}};
}

// product / 2^shift, 1 <= shift < the bits of Unsigned.
template <class Unsigned>
Scaled shifted(Unsigned product, int shift) {
    const Unsigned mask = (Unsigned{1} << shift) - 1;
    const Unsigned rest = product & mask;
    return make_scaled<Unsigned>(product >> shift, rest, mask + 1 - rest);
}

template <class Unsigned>
Scaled divided(Unsigned numerator, Unsigned denominator) {
    const Unsigned whole = numerator / denominator;
    const Unsigned rest = numerator - whole * denominator;
    return make_scaled<Unsigned>(whole, rest, denominator - rest);
}

// m * 2^e * 10^q in every case. The caller has chosen q so that the whole part lies between
// 10^(d-1) and 10^d; that bounds every intermediate below.
[[gnu::noinline]] Scaled scaled_by_ten(std::uint32_t m, int e, int q) {
    if (q >= 0) {
        const int twos = e + q;
        // An integer below 10^7, so 5^q is small.
        if (twos >= 0) return {(m * narrow_five(q)) << twos, 0, 0};
        // m * 5^17 < 2^24 * 2^39.5 fits 64 bits.
        if (q <= 17) return shifted<std::uint64_t>(m * narrow_five(q), -twos);
        return shifted<Wide>(Wide{m} * powers_of_five[static_cast<std::size_t>(q)], -twos);
    }
    const int fives = -q;
    const int twos = e - fives;
    if (twos >= 0) {
        // m * 2^twos is the value itself scaled by 2^-fives: below 2^128.
        if (twos <= 40 && fives <= most_narrow_five) {
            return divided<std::uint64_t>(std::uint64_t{m} << twos, narrow_five(fives));
        }
        return divided<Wide>(Wide{m} << twos, powers_of_five[static_cast<std::size_t>(fives)]);
    }
    // A whole part of at least 1 keeps the denominator below m < 2^24.
    return divided<std::uint64_t>(m, narrow_five(fives) << -twos);
}

struct Decimal {
    std::uint32_t digits;  // exactly `count` digits, the first not 0
    int exponent;          // the value is 0.digits * 10^exponent
};

// The mantissa digits of a value that is not zero. With 2^b <= |value| < 2^(b+1) and
// 10^k <= 2^b < 10^(k+1), X is k+1 or k+2 (|value| < 2 * 10^(k+1)): k+2 when |value| is at
// least the smallest float >= 10^(k+1), which one comparison of patterns tells.
inline Decimal round_to_digits(const render::FloatParts& parts, int count) {
    const int binary_floor = parts.exponent + static_cast<int>(std::bit_width(parts.mantissa)) - 1;
    int exponent = floor_log10_of_power_of_two(binary_floor) + 1;
    exponent += parts.magnitude >= power_of_ten_floors[static_cast<std::size_t>(exponent - lowest_power)] ? 1 : 0;
    const int q = count - exponent;
    const int twos = parts.exponent + q;
    const Scaled scaled = q >= 0 && q <= 17 && twos < 0 ? shifted<std::uint64_t>(parts.mantissa * narrow_five(q), -twos)
                                                        : scaled_by_ten(parts.mantissa, parts.exponent, q);
    // Up when the rest passes the half, or equals it and the whole part is odd.
    std::uint64_t n = scaled.whole + (scaled.above_half | (scaled.at_half & scaled.whole & 1));
    // A rounding that reaches 10^d is 0.1 times the next power: |value| is within half a unit
    // of 10^X, so rounding at 10^(X+1) gives 10^(d-1) exactly.
    const std::uint64_t limit = power_of_ten[count];
    const std::uint64_t reached_limit = n == limit;
    n -= (limit - power_of_ten[count - 1]) & (0 - reached_limit);
    exponent += static_cast<int>(reached_limit);
    return {static_cast<std::uint32_t>(n), exponent};
}

// "E+xx" as the bytes of a word, little-endian.
inline std::uint32_t exponent_columns(int exponent) {
    const int magnitude = exponent < 0 ? -exponent : exponent;
    const std::uint32_t sign = exponent < 0 ? '-' : '+';
    return 'E' | sign << 8 | static_cast<std::uint32_t>(render::pair_bits(static_cast<std::uint32_t>(magnitude))) << 16;
}

// What round_to_digits works out for every normal float of one binade, made once: a binade holds
// the two decimal exponents X = k + 1 and k + 2 of round_to_digits, the second from the smallest
// float >= 10^(k+1) on. For each, when the 64-bit product path applies (0 <= q <= 17 and a
// negative power of two), the power of five and the shift, and the exponent columns of X and of
// X + 1 (where the rounding reaches 10^d). A shift of 0 marks the binades that take the general
// path.
struct BinadeStep {
    std::uint64_t five = 0;
    std::uint32_t tail = 0, next_tail = 0;
    std::uint32_t shift = 0;
};

template <int digits>
struct BinadeTable {
    std::array<std::uint32_t, 256> upper_from{};  // by biased exponent: the pattern where X = k + 2 begins
    std::array<BinadeStep, 512> steps{};          // by biased exponent, then 0 for X = k + 1 and 1 for k + 2
};

template <int digits>
constexpr BinadeTable<digits> make_binade_table() {
    BinadeTable<digits> table;
    for (int biased = 1; biased <= 254; ++biased) {
        const int exponent = biased - 150;  // of the mantissa's units, for a mantissa of 24 bits
        const int lower = floor_log10_of_power_of_two(exponent + 23) + 1;
        table.upper_from[static_cast<std::size_t>(biased)] =
            power_of_ten_floors[static_cast<std::size_t>(lower - lowest_power)];
        for (int upper = 0; upper <= 1; ++upper) {
            const int x = lower + upper;
            const int q = digits - x;
            const int twos = exponent + q;
            BinadeStep& step = table.steps[static_cast<std::size_t>(2 * biased + upper)];
            if (q < 0 || q > 17 || twos >= 0) continue;
            step.five = narrow_five(q);
            step.shift = static_cast<std::uint32_t>(-twos);
            step.tail = exponent_word(x);
            step.next_tail = exponent_word(x + 1);
        }
    }
    return table;
}

template <int digits>
constexpr BinadeTable<digits> binade_table = make_binade_table<digits>();

// A shape fixed at compile time, with up to 6 digits: "0." and the digits are one store.
template <int width, int digits>
char* render_exponent_shape(char* out, float value) {
    constexpr int lead = width - (digits + 6);  // the columns before "0."
    static_assert(lead >= 0 && digits >= 1 && digits <= 6);
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t magnitude = bits & 0x7fffffffu;
    const std::uint32_t biased = magnitude >> 23;
    // Normal floats whose binade takes the product path: round_to_digits with its choices looked up.
    if (biased - 1 < 254 && (lead > 0 || bits >> 31 == 0)) {
        const BinadeTable<digits>& table = binade_table<digits>;
        const BinadeStep& step = table.steps[2 * biased + (magnitude >= table.upper_from[biased] ? 1 : 0)];
        if (step.shift != 0) {
            const std::uint64_t product = ((magnitude & 0x7fffffu) | 0x800000u) * step.five;
            const std::uint64_t half = std::uint64_t{1} << (step.shift - 1);
            const std::uint64_t rest = product & ((half << 1) - 1);
            std::uint64_t n = product >> step.shift;
            n += (rest > half) | ((rest == half) & n & 1);
            // A rounding that reaches 10^d is 10^(d-1) of the next exponent, as in round_to_digits.
            const bool reached_limit = n == power_of_ten[digits];
            if (reached_limit) n = power_of_ten[digits - 1];
            if constexpr (lead > 0) {
                std::memset(out, ' ', lead - 1);
                out[lead - 1] = bits >> 31 != 0 ? '-' : ' ';
            }
            const std::uint64_t body =
                ('0' | '.' << 8) | (render::eight_digits(static_cast<std::uint32_t>(n)) >> (8 * (8 - digits)) << 16);
            std::memcpy(out + lead, &body, 2 + digits);
            const std::uint32_t tail = reached_limit ? step.next_tail : step.tail;
            std::memcpy(out + width - 4, &tail, 4);
            return out + width;
        }
    }
    const render::FloatParts parts = render::take_apart(value);
    if (!parts.finite) return render::render_not_finite(out, value, width);
    if (lead == 0 && parts.negative) return render::fill_asterisks(out, width);
    // 0.00000E+00 for a zero.
    const Decimal decimal = parts.mantissa == 0 ? Decimal{0, 0} : round_to_digits(parts, digits);
    if constexpr (lead > 0) {
        std::memset(out, ' ', lead - 1);
        out[lead - 1] = parts.negative ? '-' : ' ';
    }
    // The eight digits keep their last `digits` above "0.": bytes 2 to digits + 1.
    const std::uint64_t body = ('0' | '.' << 8) | (render::eight_digits(decimal.digits) >> (8 * (8 - digits)) << 16);
    std::memcpy(out + lead, &body, 2 + digits);
    const std::uint32_t tail = exponent_columns(decimal.exponent);
    std::memcpy(out + width - 4, &tail, 4);
    return out + width;
}

[[gnu::noinline]] char* render_exponent_any(char* out, float value, int width, int digits) {
    if (width <= 0) return out;
    const render::FloatParts parts = render::take_apart(value);
    if (!parts.finite) return render::render_not_finite(out, value, width);
    if (digits < 1 || digits > most_integer_digits) return render::render_exponent_general(out, value, width, digits);
    const int length = digits + 6;  // "0." digits "E+xx": a float's exponent has two digits
    if (length + (parts.negative ? 1 : 0) > width) return render::fill_asterisks(out, width);
    const Decimal decimal = parts.mantissa == 0 ? Decimal{0, 0} : round_to_digits(parts, digits);
    char* end = out + width;
    char* body = end - length;
    body[0] = '0';
    body[1] = '.';
    std::uint32_t mantissa = decimal.digits;
    render::put_low_digits(body + 2 + digits, mantissa, digits);
    char* tail = body + 2 + digits;
    tail[0] = 'E';
    tail[1] = decimal.exponent < 0 ? '-' : '+';
    const int magnitude = decimal.exponent < 0 ? -decimal.exponent : decimal.exponent;
    std::memcpy(tail + 2, render::digit_pairs + 2 * magnitude, 2);
    if (parts.negative) *--body = '-';
    render::pad_to(out, body);
    return end;
}

}  // namespace

char* render_exponent(char* out, float value, int width, int digits) {
    if constexpr (std::endian::native == std::endian::little) {
        if (width == 12 && digits == 5) return render_exponent_shape<12, 5>(out, value);
        if (width == 15 && digits == 6) return render_exponent_shape<15, 6>(out, value);
    }
    return render_exponent_any(out, value, width, digits);
}

}  // namespace tides
