// Scans the forms by hand in one pass over the text, with no allocation: a real's scan notes
// where its significant digits start, their count, the first 19 of them as an integer and their
// decimal magnitude, and decimal_to_float does the rounding. Free-form digits are taken eight at
// a time where eight are there (digit_run.h), else one by one; fixed fields, rare and full of
// blanks, one by one. Counts and exponents are 64-bit; an exponent saturates at 10^17, far beyond
// any magnitude that a text that fits in memory could bring back into the float range.
#include "parse/number_parse.h"

#include <cstring>
#include <limits>

#include "parse/decimal_to_float.h"
#include "parse/digit_run.h"
#include "parse/short_decimal.h"

namespace tides {

namespace {

constexpr std::int64_t exponent_saturation = 100'000'000'000'000'000;

bool is_digit(char c) { return static_cast<unsigned>(c) - '0' < 10; }
bool is_sign(char c) { return c == '+' || c == '-'; }
bool is_exponent_letter(char c) {
    char lower = static_cast<char>(c | 0x20);  // E and D in either case; no other character maps to e or d
    return lower == 'e' || lower == 'd';
}

// Fixed fields ignore blanks wherever they stand; free-form tokens hold none.
template <bool fixed_field>
const char* skip_blanks(const char* p, const char* end) {
    if constexpr (fixed_field) {
        while (p != end && (*p == ' ' || *p == '\t')) ++p;
    }
    return p;
}

// What the scan of the digits and the point of a real found: the value is
// 0.d1 d2 d3 ... x 10^magnitude, with d1 the first significant (non-zero) digit.
struct Mantissa {
    const char* first = nullptr;  // d1
    const char* end = nullptr;    // just past the mantissa
    std::uint64_t leading = 0;    // the digits as an integer, wrapped when more than 19
    std::int64_t count = 0;       // significant digits, from d1 on
    std::int64_t magnitude = 0;
    bool has_point = false;
    bool any_digit = false;  // a digit at all, be it only zeros
};

// A free-form run of digits from p added to `leading` (which wraps once the number has more than
// 19 digits; the first 19 are taken again then): eight at a time while eight digits can be
// loaded, then one by one. Works on a local of the caller: a char read may alias any object in
// memory, which would tie each step to a store and a load.
[[gnu::always_inline]] inline const char* take_digits(const char* p, const char* end, std::uint64_t& leading) {
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (!all_eight_digits(word)) break;
        leading = leading * 100000000 + eight_digits_value(word);
        p += 8;
    }
    while (p != end && is_digit(*p)) {
        leading = leading * 10 + static_cast<unsigned>(*p - '0');
        ++p;
    }
    return p;
}

// The free-form mantissa from p.
[[gnu::always_inline]] inline Mantissa free_mantissa(const char* p, const char* end) {
    Mantissa m;
    const char* start = p;
    while (p != end && *p == '0') ++p;
    m.any_digit = p != start;
    m.first = p;
    const char* run = p;
    p = take_digits(p, end, m.leading);
    m.count = p - run;
    m.magnitude = m.count;
    if (p != end && *p == '.') {
        m.has_point = true;
        ++p;
        if (m.count == 0) {  // the fraction's leading zeros lower the magnitude
            const char* zeros = p;
            while (p != end && *p == '0') ++p;
            m.magnitude = zeros - p;
            m.any_digit |= p != zeros;
            m.first = p;
        }
        run = p;
        p = take_digits(p, end, m.leading);
        m.count += p - run;
    }
    m.any_digit |= m.count > 0;
    m.end = p;
    return m;
}

// The mantissa of a fixed field from p, one character at a time, passing over blanks.
Mantissa fixed_mantissa(const char* p, const char* end) {
    auto next = [end](const char* at) { return skip_blanks<true>(at + 1, end); };
    auto take_digits = [&](Mantissa& m) {
        while (p != end && is_digit(*p)) {
            m.leading = m.leading * 10 + static_cast<unsigned>(*p - '0');
            ++m.count;
            p = next(p);
        }
    };
    Mantissa m;
    while (p != end && *p == '0') {
        m.any_digit = true;
        p = next(p);
    }
    m.first = p;
    take_digits(m);
    m.magnitude = m.count;
    if (p != end && *p == '.') {
        m.has_point = true;
        p = next(p);
        if (m.count == 0) {
            while (p != end && *p == '0') {
                m.any_digit = true;
                --m.magnitude;
                p = next(p);
            }
            m.first = p;
        }
        take_digits(m);
    }
    m.any_digit |= m.count > 0;
    m.end = p;
    return m;
}

// For a number of more than 19 digits: its first 19 as an integer, and how many digits there are
// up to the last non-zero one (found from the end, so a long tail of zeros is passed over once).
void recount_long_digits(SignificantDigits& digits) {
    digits.leading = 0;
    int taken = 0;
    for (const char* p = digits.first; taken < 19; ++p) {
        if (is_digit(*p)) {
            digits.leading = digits.leading * 10 + static_cast<unsigned>(*p - '0');
            ++taken;
        }
    }
    digits.nonzero_count = digits.count;
    for (const char* p = digits.end; p != digits.first && (*(p - 1) == '0' || !is_digit(*(p - 1))); --p) {
        if (*(p - 1) == '0') --digits.nonzero_count;
    }
}

// `decimals` is the number of implied decimals of a fixed field written without a point.
template <bool fixed_field>
ParseStatus parse_real(std::string_view text, std::int64_t decimals, float& value) {
    const char* p = text.data();
    const char* const end = p + text.size();
    auto next = [end](const char* at) { return skip_blanks<fixed_field>(at + 1, end); };

    p = skip_blanks<fixed_field>(p, end);
    if (p == end) {
        if (!fixed_field) return ParseStatus::bad_form;  // an empty token is no number
        value = 0.0f;                                    // but an all-blank field reads 0
        return ParseStatus::ok;
    }
    // Signs come in no order a branch could learn; taken without one.
    bool negative = *p == '-';
    bool has_sign = negative || *p == '+';
    Mantissa m;
    if constexpr (fixed_field) {
        m = fixed_mantissa(has_sign ? next(p) : p, end);
    } else {
        m = free_mantissa(p + has_sign, end);
    }
    if (!m.any_digit) return ParseStatus::bad_form;
    p = m.end;

    std::int64_t exponent = 0;
    if (p != end) {
        if (is_exponent_letter(*p)) {
            p = next(p);
        } else if (!fixed_field || !is_sign(*p)) {
            return ParseStatus::bad_form;  // in a fixed field a sign alone may start the exponent
        }
        bool negative_exponent = false;
        if (p != end && is_sign(*p)) {
            negative_exponent = *p == '-';
            p = next(p);
        }
        if (p == end) return ParseStatus::bad_form;
        for (; p != end; p = next(p)) {
            if (!is_digit(*p)) return ParseStatus::bad_form;
            if (exponent < exponent_saturation) exponent = exponent * 10 + (*p - '0');
        }
        if (negative_exponent) exponent = -exponent;
    }

    if (m.count == 0) {
        value = negative ? -0.0f : 0.0f;  // zero under any exponent
        return ParseStatus::ok;
    }
    SignificantDigits digits{m.first, m.end,   m.leading,
                             m.count, m.count, m.magnitude + exponent - (m.has_point ? 0 : decimals)};
    if (m.count > 19) recount_long_digits(digits);
    return significant_digits_to_float(digits, negative, value);
}

}  // namespace

ParseStatus parse_free_integer(std::string_view token, std::int32_t& value) {
    std::size_t pos = 0;
    bool negative = false;
    if (pos < token.size() && is_sign(token[pos])) {
        negative = token[pos] == '-';
        ++pos;
    }
    if (pos == token.size()) return ParseStatus::bad_form;
    if (token.size() - pos <= 9) {
        // Below 10^9 < 2^31: no range to watch, and no saturation step in the loop.
        std::uint32_t magnitude = 0;
        for (; pos < token.size(); ++pos) {
            const unsigned digit = static_cast<unsigned char>(token[pos]) - unsigned{'0'};
            if (digit >= 10) return ParseStatus::bad_form;
            magnitude = magnitude * 10 + digit;
        }
        value = negative ? -static_cast<std::int32_t>(magnitude) : static_cast<std::int32_t>(magnitude);
        return ParseStatus::ok;
    }
    std::int64_t magnitude = 0;
    for (; pos < token.size(); ++pos) {
        if (!is_digit(token[pos])) return ParseStatus::bad_form;
        magnitude = magnitude * 10 + (token[pos] - '0');
        if (magnitude > std::int64_t{1} << 31) magnitude = std::int64_t{1} << 32;  // saturate
    }
    std::int64_t signed_value = negative ? -magnitude : magnitude;
    if (signed_value < std::numeric_limits<std::int32_t>::min() ||
        signed_value > std::numeric_limits<std::int32_t>::max()) {
        return ParseStatus::out_of_range;
    }
    value = static_cast<std::int32_t>(signed_value);
    return ParseStatus::ok;
}

// The short decimals (short_decimal.h): an optional sign, digits with at most one point and no
// exponent, whose digits read as one integer w below 2^24 with at most 10 of them after the
// point. Anything else goes to the exact parser, which reads the token from its start, as soon as
// the scan meets it: a digit that takes w to 2^24 or more, an eleventh decimal, or a character
// that is neither a digit nor the one point; so a number outside the path costs only the digits
// that show it is.
namespace {

bool parse_short_decimal(std::string_view token, float& value) {
    constexpr std::uint32_t limit = std::uint32_t{1} << 24;
    const char* p = token.data();
    const char* const end = p + token.size();
    if (p == end) return false;
    const bool negative = *p == '-';
    p += negative || *p == '+';
    std::uint32_t w = 0;  // below 2^24 after every step, so w * 10 + 9 cannot wrap
    const char* const integer = p;
    for (; p != end && is_digit(*p); ++p) {
        w = w * 10 + static_cast<unsigned>(*p - '0');
        if (w >= limit) return false;
    }
    bool any_digit = p != integer;
    std::int64_t decimals = 0;
    if (p != end && *p == '.') {
        const char* const fraction = ++p;
        for (; p != end && is_digit(*p); ++p) {
            if (p - fraction == 10) return false;
            w = w * 10 + static_cast<unsigned>(*p - '0');
            if (w >= limit) return false;
        }
        decimals = p - fraction;
        any_digit |= decimals > 0;
    }
    if (p != end || !any_digit) return false;
    value = short_decimal_value(w, static_cast<int>(decimals), negative);
    return true;
}

}  // namespace

ParseStatus parse_free_real(std::string_view token, float& value) {
    if (parse_short_decimal(token, value)) return ParseStatus::ok;
    return parse_real<false>(token, 0, value);
}

ParseStatus parse_free_real_exact(std::string_view token, float& value) { return parse_real<false>(token, 0, value); }

ParseStatus parse_fixed_field(std::string_view field, int decimals, float& value) {
    return parse_real<true>(field, decimals, value);
}

}  // namespace tides
