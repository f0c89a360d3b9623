// Ew.d from the exact binary value in integers. With |value| = m * 2^e, m < 2^24, and X the
// decimal exponent of the result (0.1 <= |value| / 10^X < 1 before rounding), the mantissa
// digits are the integer round(m * 2^e * 10^(d-X)), ties to even. 10^q is split into 5^q * 2^q
// so that the power of two joins e: the digits are then a product shifted right, or a quotient
// by a power of five, both exact. Up to 7 digits the products stay below 2^128 (the largest,
// for the subnormal binades at 7 digits, needs exactly 128 bits); longer mantissas go to
// std::to_chars.
#include "records/field_render.h"

#include <array>

#include "records/render_support.h"

namespace tides {

namespace {

using render::power_of_ten;

__extension__ typedef unsigned __int128 Wide;

constexpr int most_integer_digits = 7;

constexpr auto powers_of_five = [] {
    std::array<Wide, 56> powers{};  // 5^55 < 2^128
    powers[0] = 1;
    for (std::size_t k = 1; k < powers.size(); ++k) powers[k] = powers[k - 1] * 5;
    return powers;
}();
constexpr int most_narrow_five = 27;  // 5^27 < 2^63

std::uint64_t narrow_five(int k) { return static_cast<std::uint64_t>(powers_of_five[static_cast<std::size_t>(k)]); }

// What is left after the whole part of an exact quotient, against one half.
enum class Rest { zero, below_half, half, above_half };

struct Scaled {
    std::uint64_t whole;
    Rest rest;
};

template <class Unsigned>
Rest compare_with_half(Unsigned rest, Unsigned other_part) {
    if (rest == 0) return Rest::zero;
    if (rest < other_part) return Rest::below_half;
    return rest == other_part ? Rest::half : Rest::above_half;
}

// product / 2^shift, 1 <= shift < the bits of Unsigned.
template <class Unsigned>
Scaled shifted(Unsigned product, int shift) {
    Unsigned mask = (Unsigned{1} << shift) - 1;
    Unsigned rest = product & mask;
    return {static_cast<std::uint64_t>(product >> shift), compare_with_half(rest, mask + 1 - rest)};
}

template <class Unsigned>
Scaled divided(Unsigned numerator, Unsigned denominator) {
    Unsigned whole = numerator / denominator;
    Unsigned rest = numerator - whole * denominator;
    return {static_cast<std::uint64_t>(whole), compare_with_half(rest, denominator - rest)};
}

// m * 2^e * 10^q, split into its whole part and rest. The callers choose q so that the whole
// part lies between 10^(d-1) and 10^(d+1); that bounds every intermediate below.
Scaled scaled_by_ten(std::uint32_t m, int e, int q) {
    if (q >= 0) {
        const int twos = e + q;
        // An integer below 10^8, so 5^q is small.
        if (twos >= 0) return {(m * narrow_five(q)) << twos, Rest::zero};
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

// floor(k * log10(2)) for |k| < 2600: 315653 / 2^20 is log10(2) to within 1e-7.
constexpr int floor_log10_of_power_of_two(int k) { return (k * 315653) >> 20; }

struct Decimal {
    std::uint32_t digits;  // exactly `count` digits, the first not 0
    int exponent;          // the value is 0.digits * 10^exponent
};

Decimal round_to_digits(const render::FloatParts& parts, int count) {
    // With 2^b <= |value| < 2^(b+1) and 10^k <= 2^b < 10^(k+1), X is k+1 or k+2, since
    // |value| < 2 * 10^(k+1). Scaling for k+1 gives a whole part below 10^d when that is X,
    // and one with d+1 digits otherwise.
    const int binary_floor = parts.exponent + static_cast<int>(std::bit_width(parts.mantissa)) - 1;
    int exponent = floor_log10_of_power_of_two(binary_floor) + 1;
    const Scaled scaled = scaled_by_ten(parts.mantissa, parts.exponent, count - exponent);
    const std::uint64_t limit = power_of_ten[count];
    std::uint64_t n;
    if (scaled.whole < limit) {
        bool up = scaled.rest == Rest::above_half || (scaled.rest == Rest::half && (scaled.whole & 1) != 0);
        n = scaled.whole + (up ? 1 : 0);
    } else {
        // One digit too many: round again at its last digit, which the rest makes exact (a
        // last digit 5 with a rest is above the half, and only 5 with no rest is a tie).
        const std::uint64_t above = scaled.whole / 10;
        const std::uint64_t last = scaled.whole % 10;
        bool up = last > 5 || (last == 5 && (scaled.rest != Rest::zero || (above & 1) != 0));
        n = above + (up ? 1 : 0);
        exponent += 1;
    }
    // A rounding that reaches 10^d is 0.1 times the next power: |value| is within half a unit
    // of 10^X, so rounding at 10^(X+1) gives 10^(d-1) exactly.
    if (n == limit) {
        n = power_of_ten[count - 1];
        exponent += 1;
    }
    return {static_cast<std::uint32_t>(n), exponent};
}

// `known_digits` is the count of digits when it is fixed at compile time; 0 takes `digits`.
template <int known_digits>
char* render_exponent_exact(char* out, const render::FloatParts& parts, int width, int digits) {
    if constexpr (known_digits > 0) digits = known_digits;
    const int length = digits + 6;  // "0." digits "E+xx": a float's exponent has two digits
    if (length + (parts.negative ? 1 : 0) > width) return render::fill_asterisks(out, width);
    char* end = out + width;
    char* body = end - length;
    char* tail = body + 2 + digits;
    body[0] = '0';
    body[1] = '.';
    if (parts.mantissa == 0) {
        std::memset(body + 2, '0', static_cast<std::size_t>(digits));
        std::memcpy(tail, "E+00", 4);
    } else {
        Decimal decimal = round_to_digits(parts, digits);
        render::put_low_digits(tail, decimal.digits, digits);
        tail[0] = 'E';
        tail[1] = decimal.exponent < 0 ? '-' : '+';
        const int magnitude = decimal.exponent < 0 ? -decimal.exponent : decimal.exponent;
        std::memcpy(tail + 2, render::digit_pairs + 2 * magnitude, 2);
    }
    if (parts.negative) *--body = '-';
    render::pad_to(out, body);
    return end;
}

}  // namespace

char* render_exponent(char* out, float value, int width, int digits) {
    if (width <= 0) return out;
    const render::FloatParts parts = render::take_apart(value);
    if (!parts.finite) return render::render_not_finite(out, value, width);
    if (digits < 1 || digits > most_integer_digits) return render::render_exponent_general(out, value, width, digits);
    switch (digits) {
        case 5:
            return render_exponent_exact<5>(out, parts, width, digits);
        case 6:
            return render_exponent_exact<6>(out, parts, width, digits);
        default:
            return render_exponent_exact<0>(out, parts, width, digits);
    }
}

}  // namespace tides
