// Big unsigned integers as little-endian 32-bit limbs, just the operations the reference needs.
// The value is written as num / den x 2^-k with the quotient of 26 or 27 bits and a sticky bit for
// a non-zero remainder; that is enough to round to 24 bits, or fewer for subnormals.
#include "support/exact_float.h"

#include <bit>
#include <string>
#include <vector>

namespace tides_test {

namespace {

using Big = std::vector<std::uint32_t>;

// Zero is the empty vector, and no other value has a zero top limb. bit_length and compare depend
// on this, so operations that can leave zero limbs on top end with a trim.
void trim(Big& a) {
    while (!a.empty() && a.back() == 0) a.pop_back();
}

// Works in place. The largest limb times the largest factor plus a 32-bit carry still fits 64
// bits. An empty a with addend 0 stays empty, so zero keeps its one form.
void multiply_add(Big& a, std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t& limb : a) {
        std::uint64_t t = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    if (carry != 0) a.push_back(static_cast<std::uint32_t>(carry));
}

Big power_of_ten(std::int64_t n) {
    Big a{1};
    // 10^9 is the largest power of ten that fits one limb, so nine digits go in per pass.
    for (; n >= 9; n -= 9) multiply_add(a, 1000000000, 0);
    for (; n > 0; --n) multiply_add(a, 10, 0);
    return a;
}

Big product(const Big& a, const Big& b) {
    Big r(a.size() + b.size(), 0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < b.size(); ++j) {
            std::uint64_t t = std::uint64_t{a[i]} * b[j] + r[i + j] + carry;
            r[i + j] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        // Row i is the first to reach this limb, so the carry is stored, not added.
        r[i + b.size()] = static_cast<std::uint32_t>(carry);
    }
    trim(r);
    return r;
}

std::int64_t bit_length(const Big& a) {
    if (a.empty()) return 0;
    return 32 * static_cast<std::int64_t>(a.size() - 1) + 32 - std::countl_zero(a.back());
}

Big shifted_left(const Big& a, std::int64_t bits) {
    Big r(static_cast<std::size_t>(bits / 32), 0);
    int part = static_cast<int>(bits % 32);
    std::uint32_t carry = 0;
    for (std::uint32_t limb : a) {
        // A part of 0 is handled apart because shifting a 32-bit limb right by 32 is undefined.
        r.push_back(part == 0 ? limb : (limb << part) | carry);
        carry = part == 0 ? 0 : limb >> (32 - part);
    }
    if (carry != 0) r.push_back(carry);
    trim(r);
    return r;
}

// Both sides must be trimmed, since a longer vector is taken as the larger number without looking
// at its limbs.
int compare(const Big& a, const Big& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

void subtract(Big& a, const Big& b) {  // a >= b
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::int64_t t = std::int64_t{a[i]} - borrow - (i < b.size() ? std::int64_t{b[i]} : 0);
        // A negative t borrows 2^32 from the next limb; with a >= b nothing is left to borrow at
        // the end.
        borrow = t < 0 ? 1 : 0;
        a[i] = static_cast<std::uint32_t>(t + (borrow << 32));
    }
    trim(a);
}

ExactFloat signed_result(bool negative, std::uint32_t bits) {
    if (negative) bits |= 0x80000000u;
    return {false, std::bit_cast<float>(bits)};
}

}  // namespace

// Scales the number to a quotient of integers, divides bit by bit and rounds once. For 16777217, k
// is 2, the quotient is 2^26 + 4 and shift is 3, so units is 2^23 with rest 4, exactly half; units
// is even, and the result is 16777216.
ExactFloat exact_float(bool negative, std::string_view digits, std::int64_t exponent) {
    while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
    while (!digits.empty() && digits.back() == '0') {
        digits.remove_suffix(1);
        ++exponent;
    }
    if (digits.empty()) return signed_result(negative, 0);
    const auto count = static_cast<std::int64_t>(digits.size());
    // The value lies in [10^(count - 1 + exponent), 10^(count + exponent)).
    if (count - 1 + exponent >= 39) return {true, 0.0f};             // above 3.5e38
    // Together with the check above, this keeps the powers of ten below in proportion to the digit
    // count, however large the written exponent.
    if (count + exponent <= -46) return signed_result(negative, 0);  // below 2^-150

    Big num;
    for (char c : digits) multiply_add(num, 10, static_cast<std::uint32_t>(c - '0'));
    Big den{1};
    if (exponent >= 0) {
        num = product(num, power_of_ten(exponent));
    } else {
        den = power_of_ten(-exponent);
    }
    // num x 2^k / den lies in (2^25, 2^27).
    std::int64_t k = 26 - (bit_length(num) - bit_length(den));
    // Only left shifts are used, so no bit of either number is lost before the division.
    if (k >= 0) {
        num = shifted_left(num, k);
    } else {
        den = shifted_left(den, -k);
    }
    std::uint64_t quotient = 0;
    // Binary long division: what stays in num is the remainder, which sticky then tests.
    for (int bit = 27; bit >= 0; --bit) {
        Big part = shifted_left(den, bit);
        if (compare(num, part) >= 0) {
            subtract(num, part);
            quotient |= std::uint64_t{1} << bit;
        }
    }
    bool sticky = !num.empty();

    // The value is (quotient + a fraction, non-zero when sticky) x 2^-k.
    std::int64_t top = 63 - std::countl_zero(quotient) - k;  // the value is in [2^top, 2^(top+1))
    // Floats below 2^-126 share the spacing 2^-149, so subnormals keep fewer than 24 bits.
    std::int64_t ulp = top - 23 < -149 ? -149 : top - 23;
    std::int64_t shift = ulp + k;  // at least 2
    std::uint64_t units = 0;
    if (shift < 40) {
        units = quotient >> shift;
        std::uint64_t rest = quotient & ((std::uint64_t{1} << shift) - 1);
        std::uint64_t half = std::uint64_t{1} << (shift - 1);
        // With sticky set, a rest of exactly half is really above the tie and rounds up even when
        // units is even.
        if (rest > half || (rest == half && (sticky || (units & 1) != 0))) ++units;
    }
    // A normal number's units include the leading bit 2^23, which adds one to the exponent field:
    // 1.0 gives (126 << 23) + 2^23 = 0x3f800000. Rounding up to 2^24 likewise carries into the
    // next exponent, and past the largest float into the infinity pattern tested next.
    std::uint64_t bits = (static_cast<std::uint64_t>(ulp + 149) << 23) + units;
    if (bits >= 0x7f800000u) return {true, 0.0f};
    return signed_result(negative, static_cast<std::uint32_t>(bits));
}

// The point becomes an exponent adjustment: "1.25D+2" gives digits 125 and exponent -2 + 2 = 0.
// The text is not validated.
ExactFloat exact_float_of_text(std::string_view text, int implied_decimals) {
    std::string packed;
    for (char c : text) {
        if (c != ' ' && c != '\t') packed += c;
    }
    std::size_t pos = 0;
    bool negative = false;
    if (pos < packed.size() && (packed[pos] == '+' || packed[pos] == '-')) negative = packed[pos++] == '-';
    std::string digits;
    bool point = false;
    std::int64_t exponent = 0;
    for (; pos < packed.size(); ++pos) {
        char c = packed[pos];
        if (c >= '0' && c <= '9') {
            digits += c;
            if (point) --exponent;
        } else if (c == '.') {
            point = true;
        } else {
            break;
        }
    }
    if (!point) exponent -= implied_decimals;
    // In a form such as "1.5-3" the sign follows the digits directly and must stay for the next
    // step.
    if (pos < packed.size() && packed[pos] != '+' && packed[pos] != '-') ++pos;  // the letter
    bool negative_exponent = false;
    if (pos < packed.size() && (packed[pos] == '+' || packed[pos] == '-')) negative_exponent = packed[pos++] == '-';
    std::int64_t written = 0;
    for (; pos < packed.size(); ++pos) {
        // Further digits are dropped once written reaches 10^15, which prevents overflow.
        if (written < 1'000'000'000'000'000) written = written * 10 + (packed[pos] - '0');
    }
    exponent += negative_exponent ? -written : written;
    return exact_float(negative, digits, exponent);
}

int compare_with_power_of_ten(std::uint64_t mantissa, int binary_exponent, int q) {
    // A zero mantissa trims to empty and so compares below every power of ten.
    Big left{static_cast<std::uint32_t>(mantissa), static_cast<std::uint32_t>(mantissa >> 32)};
    trim(left);
    Big right{1};
    // Both sides brought to integers: mantissa x 2^e x 10^-q against 1, scaled up.
    if (binary_exponent >= 0) {
        left = shifted_left(left, binary_exponent);
    } else {
        right = shifted_left(right, -binary_exponent);
    }
    // The power goes to the side where its exponent is positive: for 1 x 2^-1 against 10^-1, left
    // is 10 and right is 2, giving 1.
    Big& side = q < 0 ? left : right;
    side = product(side, power_of_ten(q < 0 ? -q : q));
    return compare(left, right);
}

}  // namespace tides_test
