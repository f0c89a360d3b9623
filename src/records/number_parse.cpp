// Scans the forms by hand in one pass over the text, with no copy and no allocation: a real's
// scan notes where its significant digits start, their count, the first 19 of them as an
// integer and their decimal magnitude, and decimal_to_float does the rounding. Counts and
// exponents are 64-bit; an exponent saturates at 10^17, far beyond any magnitude that a text
// that fits in memory could bring back into the float range.
#include "records/number_parse.h"

#include <limits>

#include "records/decimal_to_float.h"

namespace tides {

namespace {

constexpr std::int64_t exponent_saturation = 100'000'000'000'000'000;

bool is_digit(char c) { return static_cast<unsigned>(c) - '0' < 10; }
bool is_sign(char c) { return c == '+' || c == '-'; }
bool is_exponent_letter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

// Fixed fields ignore blanks wherever they stand; free-form tokens hold none.
template <bool fixed_field>
const char* skip_blanks(const char* p, const char* end) {
    if constexpr (fixed_field) {
        while (p != end && (*p == ' ' || *p == '\t')) ++p;
    }
    return p;
}

// `decimals` is the number of implied decimals of a fixed field written without a point.
template <bool fixed_field>
ParseStatus parse_real(std::string_view text, std::int64_t decimals, float& value) {
    const char* p = text.data();
    const char* const end = p + text.size();
    auto next = [end](const char* at) { return skip_blanks<fixed_field>(at + 1, end); };

    p = skip_blanks<fixed_field>(p, end);
    if (fixed_field && p == end) {
        value = 0.0f;
        return ParseStatus::ok;
    }
    bool negative = false;
    if (p != end && is_sign(*p)) {
        negative = *p == '-';
        p = next(p);
    }

    SignificantDigits digits;
    auto take = [&digits](char c) {
        if (digits.count < 19) digits.leading = digits.leading * 10 + static_cast<unsigned>(c - '0');
        ++digits.count;
        if (c != '0') digits.nonzero_count = digits.count;
    };
    bool zero_seen = false;
    while (p != end && *p == '0') {
        zero_seen = true;
        p = next(p);
    }
    digits.first = p;
    while (p != end && is_digit(*p)) {
        take(*p);
        p = next(p);
    }
    digits.magnitude = digits.count;
    bool has_point = false;
    if (p != end && *p == '.') {
        has_point = true;
        p = next(p);
        if (digits.count == 0) {
            while (p != end && *p == '0') {
                zero_seen = true;
                --digits.magnitude;
                p = next(p);
            }
            digits.first = p;
        }
        while (p != end && is_digit(*p)) {
            take(*p);
            p = next(p);
        }
    }
    if (digits.count == 0 && !zero_seen) return ParseStatus::bad_form;
    digits.end = p;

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

    if (digits.count == 0) {
        value = negative ? -0.0f : 0.0f;  // zero under any exponent
        return ParseStatus::ok;
    }
    digits.magnitude += exponent - (has_point ? 0 : decimals);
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

ParseStatus parse_free_real(std::string_view token, float& value) { return parse_real<false>(token, 0, value); }

ParseStatus parse_fixed_field(std::string_view field, int decimals, float& value) {
    return parse_real<true>(field, decimals, value);
}

}  // namespace tides
