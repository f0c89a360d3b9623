// Scans the forms by hand and hands a normalised "digits e exponent" string to std::from_chars,
// which rounds correctly (to nearest, ties to even) for any number of digits.
#include "records/number_parse.h"

#include <charconv>
#include <limits>
#include <string>

namespace tides {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads an optionally signed decimal exponent starting at text[pos]; saturates far beyond the
// float range so that huge exponents cannot overflow.
bool scan_exponent(std::string_view text, std::size_t pos, bool sign_required, std::int64_t& exponent) {
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    } else if (sign_required) {
        return false;
    }
    if (pos >= text.size()) return false;
    std::int64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        if (!is_digit(text[pos])) return false;
        if (magnitude < 1000000) magnitude = magnitude * 10 + (text[pos] - '0');
    }
    exponent = negative ? -magnitude : magnitude;
    return true;
}

// value = (sign) digits x 10^exponent, rounded to the nearest float.
ParseStatus decimal_to_float(bool negative, std::string_view digits, std::int64_t exponent, float& value) {
    std::size_t first = digits.find_first_not_of('0');
    if (first == std::string_view::npos) {
        value = negative ? -0.0f : 0.0f;
        return ParseStatus::ok;
    }
    digits.remove_prefix(first);
    std::string text(digits);
    text += 'e';
    text += std::to_string(exponent);
    float parsed = 0.0f;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error == std::errc::result_out_of_range) {
        // Decimal magnitude of the leading digit tells overflow from underflow.
        std::int64_t magnitude = exponent + static_cast<std::int64_t>(digits.size()) - 1;
        if (magnitude >= 0) return ParseStatus::out_of_range;
        parsed = 0.0f;
    } else if (error != std::errc() || end != text.data() + text.size()) {
        return ParseStatus::bad_form;
    }
    value = negative ? -parsed : parsed;
    return ParseStatus::ok;
}

// Splits "[sign]digits[.digits]" at text[pos...] into its digit string and the number of digits
// after the point; stops at the first character that is neither a digit nor the point.
struct Mantissa {
    bool negative = false;
    std::string digits;
    int fraction_digits = 0;
    bool has_point = false;
    std::size_t end = 0;
};

Mantissa scan_mantissa(std::string_view text) {
    Mantissa m;
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        m.negative = text[pos] == '-';
        ++pos;
    }
    for (; pos < text.size(); ++pos) {
        char c = text[pos];
        if (is_digit(c)) {
            m.digits += c;
            if (m.has_point) ++m.fraction_digits;
        } else if (c == '.' && !m.has_point) {
            m.has_point = true;
        } else {
            break;
        }
    }
    m.end = pos;
    return m;
}

bool is_exponent_letter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

}  // namespace

ParseStatus parse_free_integer(std::string_view token, std::int32_t& value) {
    std::size_t pos = 0;
    bool negative = false;
    if (pos < token.size() && (token[pos] == '+' || token[pos] == '-')) {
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

ParseStatus parse_free_real(std::string_view token, float& value) {
    Mantissa m = scan_mantissa(token);
    if (m.digits.empty()) return ParseStatus::bad_form;
    std::int64_t exponent = 0;
    if (m.end < token.size()) {
        if (!is_exponent_letter(token[m.end])) return ParseStatus::bad_form;
        if (!scan_exponent(token, m.end + 1, false, exponent)) return ParseStatus::bad_form;
    }
    return decimal_to_float(m.negative, m.digits, exponent - m.fraction_digits, value);
}

ParseStatus parse_fixed_field(std::string_view field, int decimals, float& value) {
    std::string packed;
    packed.reserve(field.size());
    for (char c : field) {
        if (c != ' ' && c != '\t') packed += c;
    }
    if (packed.empty()) {
        value = 0.0f;
        return ParseStatus::ok;
    }
    Mantissa m = scan_mantissa(packed);
    if (m.digits.empty()) return ParseStatus::bad_form;
    std::int64_t exponent = 0;
    if (m.end < packed.size()) {
        char c = packed[m.end];
        bool ok = is_exponent_letter(c) ? scan_exponent(packed, m.end + 1, false, exponent)
                                        : scan_exponent(packed, m.end, true, exponent);
        if (!ok) return ParseStatus::bad_form;
    }
    int scale = m.has_point ? m.fraction_digits : decimals;
    return decimal_to_float(m.negative, m.digits, exponent - scale, value);
}

}  // namespace tides
