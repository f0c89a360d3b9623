// Ways 2 and 3 of the three ways to the nearest float (way 1 is inline in the header), each
// giving the correctly rounded result or passing the number on:
// 2. the first 19 digits w with any power: w x 10^q lies between two 128-bit integer products of
//    w and the table mantissa of 10^q; when both bounds round to the same float, so does the value
//    (rounding is monotonic), and only numbers very near a rounding boundary go on. With more
//    digits the same holds for w and w + 1 taken together;
// 3. everything else: std::from_chars, correctly rounded for any digit count, on a bounded copy
//    of the digits. A float boundary (a float, a midpoint between two, the overflow threshold)
//    has at most 113 significant digits, so keeping 200 and standing in for the dropped tail with
//    one non-zero digit leaves the value on the same side of every boundary.
// Magnitudes outside 10^-46..10^39 are settled first, which bounds every exponent used later.
#include "parse/decimal_to_float.h"

#include <bit>
#include <charconv>

#include "parse/power_of_ten.h"

namespace tides {

namespace {

constexpr std::int64_t max_magnitude = 39;   // 10^39 and beyond are past the largest float
constexpr std::int64_t min_magnitude = -45;  // below 10^-46 lies under half the smallest float

constexpr std::uint32_t infinity_bits = 0x7f800000;
constexpr std::uint32_t sign_bit = 0x80000000;

float with_sign(std::uint32_t bits, bool negative) { return std::bit_cast<float>(negative ? bits | sign_bit : bits); }

// The bits of the float nearest to x x 2^scale (ties to even) for x >= 2^126, or infinity_bits
// when that lies beyond the largest float. The unit of the last place is 2^(e - 23) for a value
// in [2^e, 2^(e+1)), but never below 2^-149, where the subnormals are; adding the rounded unit
// count to the biased exponent field lets a carry out of the significand step the exponent.
std::uint32_t round_to_float_bits(Unsigned128 x, int scale) {
    int top = (x >> 127) != 0 ? 127 : 126;
    int ulp = top + scale - 23;
    if (ulp < -149) ulp = -149;
    int shift = ulp - scale;  // at least 103: x has 126 or more bits
    std::uint64_t units;
    if (shift >= 129) {
        units = 0;  // below half a unit
    } else if (shift == 128) {
        units = x > (Unsigned128{1} << 127) ? 1 : 0;  // half a unit exactly goes to the even 0
    } else {
        units = static_cast<std::uint64_t>(x >> shift);
        Unsigned128 rest = x & ((Unsigned128{1} << shift) - 1);
        Unsigned128 half = Unsigned128{1} << (shift - 1);
        if (rest > half || (rest == half && (units & 1) != 0)) ++units;
    }
    std::uint64_t bits = (static_cast<std::uint64_t>(ulp + 149) << 23) + units;
    return bits >= infinity_bits ? infinity_bits : static_cast<std::uint32_t>(bits);
}

// Way 2; false when the bounds may round apart. For a normal result the rounding point is at a
// fixed place in the high word of the low bound, and the high bound exceeds the low one by less
// than 2^64, so the two can part only when the low bound lies within 2^64 below the midpoint
// between two floats or exactly on it; the carry out of the low word tells the first. Subnormal
// results, rare, round both bounds in full.
bool round_product(std::uint64_t w, int q, std::uint32_t& bits) {
    const PowerOfTen& power = powers_of_ten[q - min_power_of_ten];
    int zeros = std::countl_zero(w);
    std::uint64_t normal = w << zeros;
    Unsigned128 low = Unsigned128{normal} * power.mantissa;
    int scale = power.exponent - zeros;
    auto high_word = static_cast<std::uint64_t>(low >> 64);
    auto low_word = static_cast<std::uint64_t>(low);
    int top = (high_word >> 63) != 0 ? 127 : 126;
    int ulp = top + scale - 23;
    if (ulp < -149) {
        bits = round_to_float_bits(low, scale);
        // The high bound cannot wrap: (2^64 - 1)^2 + 2^64 < 2^128.
        return power.exact || round_to_float_bits(low + normal, scale) == bits;
    }
    int cut = top - 23 - 64;  // the unit of the last place is bit 39 or 40 of the high word
    std::uint64_t units = high_word >> cut;
    std::uint64_t rest = high_word & ((std::uint64_t{1} << cut) - 1);
    std::uint64_t half = std::uint64_t{1} << (cut - 1);
    if (!power.exact) {
        bool carry = low_word + normal < low_word;
        if ((rest == half - 1 && carry) || (rest == half && low_word == 0)) return false;
    }
    // Up when above the midpoint, or on it with more below or an odd unit count; without a
    // branch, as the direction is as good as random.
    units += (rest > half) | ((rest == half) & ((low_word != 0) | (units & 1)));
    std::uint64_t biased = (static_cast<std::uint64_t>(ulp + 149) << 23) + units;
    bits = biased >= infinity_bits ? infinity_bits : static_cast<std::uint32_t>(biased);
    return true;
}

// Way 3, kept out of line so that its buffer does not weigh on way 2.
[[gnu::noinline]] ParseStatus round_by_from_chars(const SignificantDigits& digits, bool negative, float& value) {
    constexpr std::int64_t kept = 200;
    char text[kept + 1 + 1 + 8];  // digits, the stand-in, 'e' and an exponent of at most 4 chars
    char* out = text;
    for (const char* p = digits.first; p != digits.end && out != text + kept; ++p) {
        if (static_cast<unsigned>(*p) - '0' < 10) *out++ = *p;
    }
    if (digits.nonzero_count > kept) *out++ = '1';
    std::int64_t exponent = digits.magnitude - (out - text);  // within -246..38
    *out++ = 'e';
    out = std::to_chars(out, text + sizeof text, exponent).ptr;
    float parsed = 0.0f;
    auto [end, error] = std::from_chars(text, out, parsed);
    if (error == std::errc::result_out_of_range) {
        // Overflow or underflow, told apart by the magnitude: a value of at least 0.1 can only
        // overflow.
        if (digits.magnitude > 0) return ParseStatus::out_of_range;
        parsed = 0.0f;
    } else if (error != std::errc() || end != out) {
        return ParseStatus::bad_form;  // cannot happen: the text is digits and an exponent
    }
    value = negative ? -parsed : parsed;
    return ParseStatus::ok;
}

}  // namespace

ParseStatus round_significant_digits(const SignificantDigits& digits, bool negative, float& value) {
    if (digits.magnitude > max_magnitude) return ParseStatus::out_of_range;
    if (digits.magnitude < min_magnitude) {
        value = with_sign(0, negative);
        return ParseStatus::ok;
    }
    std::uint64_t w = digits.leading;
    int q = static_cast<int>(digits.magnitude - (digits.count < 19 ? digits.count : 19));  // -64..38
    std::uint32_t bits = 0;
    bool decided = round_product(w, q, bits);
    if (decided && digits.nonzero_count > 19) {
        // w holds the first 19 digits only: the value lies in [w, w + 1) x 10^q, and is decided
        // when both ends round alike (w + 1 <= 10^19 still fits).
        std::uint32_t high_bits = 0;
        decided = round_product(w + 1, q, high_bits) && high_bits == bits;
    }
    if (!decided) return round_by_from_chars(digits, negative, value);
    if (bits == infinity_bits) return ParseStatus::out_of_range;
    value = with_sign(bits, negative);
    return ParseStatus::ok;
}

}  // namespace tides
