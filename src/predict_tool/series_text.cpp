// Value rendering for the CSV outputs. A value is rendered from the nearest integer count of
// 0.0001 when that count is certain, and by std::to_chars otherwise (a product that lands on a
// half, a large magnitude), so the text is always
// that of std::to_chars (fixed, 4 decimals, correctly rounded, ties to even).
#include "predict_tool/series_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "predict/utc_time.h"

namespace tides::predict_tool {

namespace {

// Below this magnitude y = value * 1e4 is under 2^30, where every half integer is a double.
constexpr double integer_path_limit = 1e5;
constexpr double rounding_shift = 6755399441055744.0;  // 1.5 x 2^52

constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* put_value_exact(char* p, double value) {
    char text[value_text_room];  // the longest: a sign, 309 integer digits, the point and 4 decimals
    auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
    std::string_view s(text, static_cast<std::size_t>(end - text));
    if (s == "-0.0000") s.remove_prefix(1);
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

// Rounding is monotonic and the half integer h between floor(y) and floor(y) + 1 is a double,
// so an exact product below h gives y <= h and one above it y >= h: unless y is h itself, y
// lies on the side of h that the exact product value x 10^4 lies on, and their nearest
// integers agree. When y is h the exact product may be a tie (to even) or not: to_chars decides.
// The text at `to` (room for 16 bytes), and its end; nullptr when the count is not certain.
char* put_value_by_integer(char* to, double value) {
    if (!(std::abs(value) < integer_path_limit)) return nullptr;  // NaN and infinities included
    const double y = value * 1e4;
    // y + 1.5 x 2^52 has no fraction bits left, so the sum is y rounded to an integer (to
    // nearest, without a call or a branch); both operations are exact apart from that rounding.
    const double nearest = (y + rounding_shift) - rounding_shift;
    const double off = y - nearest;  // exact
    if (off == 0.5 || off == -0.5) return nullptr;
    const auto count = static_cast<std::int64_t>(nearest);
    // Under 1e9 + 1 in magnitude: the integer part and the four decimals in 32-bit steps,
    // two digits at a time, ending at text + 16; at most 12 characters (-100000.0000), so the 16
    // bytes from the first are within text and are copied in one move of fixed size.
    const bool negative = count < 0;
    auto magnitude = static_cast<std::uint32_t>(negative ? -count : count);
    char text[32];
    char* const last = text + 16;
    char* p = last;
    const std::uint32_t decimals = magnitude % 10000;
    magnitude /= 10000;
    p -= 2;
    std::memcpy(p, digit_pairs + 2 * (decimals % 100), 2);
    p -= 2;
    std::memcpy(p, digit_pairs + 2 * (decimals / 100), 2);
    *--p = '.';
    while (magnitude >= 100) {
        p -= 2;
        std::memcpy(p, digit_pairs + 2 * (magnitude % 100), 2);
        magnitude /= 100;
    }
    if (magnitude >= 10) {
        p -= 2;
        std::memcpy(p, digit_pairs + 2 * magnitude, 2);
    } else {
        *--p = static_cast<char>('0' + magnitude);
    }
    p[-1] = '-';  // kept only for a negative count: zero is written 0.0000 whatever the sign
    p -= static_cast<int>(negative);
    std::memcpy(to, p, 16);
    return to + (last - p);
}

}  // namespace

bool append_value_by_integer(std::string& out, double value) {
    char text[16];
    char* end = put_value_by_integer(text, value);
    if (end == nullptr) return false;
    out.append(text, end);
    return true;
}

char* put_value(char* p, double value) {
    if (!std::isfinite(value)) return p;  // a blank field
    if (char* end = put_value_by_integer(p, value)) return end;
    return put_value_exact(p, value);
}

void append_value(std::string& out, double value) {
    char text[value_text_room];
    out.append(text, put_value(text, value));
}

void append_time(std::string& out, double seconds) {
    char text[24];
    out.append(text, predict::format_utc_time(seconds, text));
}

void append_distance(std::string& out, double km) {
    if (std::isnan(km)) return;
    char text[320];
    out.append(text, std::to_chars(text, text + sizeof text, km, std::chars_format::fixed, 3).ptr);
}

void append_integer(std::string& out, long value) {
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace tides::predict_tool
