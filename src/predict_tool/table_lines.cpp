// The fields of a table line and what is done with them.
#include "predict_tool/table_lines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "results/results_layout.h"

namespace tides::predict_tool {

namespace {

// The names of the quantities in these diagnostics, shorter than those of input/harmonic.h.
constexpr std::string_view quantity_words[quantity_count] = {"elevation", "east", "north"};

Columns field_columns(LineField f) { return f.phase ? phase_columns(f.quantity) : amplitude_columns(f.quantity); }

// 10^0 .. 10^22, every one a double exactly (5^22 < 2^53).
constexpr double powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// With at most 15 digits the digits make an integer m below 2^53 and 10^|e| (|e| <= 22) is a
// double too, so m * 10^e or m / 10^-e is a single correctly rounded operation on exact
// operands: the nearest double to the decimal, which is what std::from_chars gives.
bool parse_plain_decimal(std::string_view text, double& out) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    std::uint64_t m = 0;
    const char* const whole = p;
    while (p != end && is_digit(*p)) m = m * 10 + static_cast<std::uint64_t>(*p++ - '0');
    const auto digits = p - whole;
    if (digits == 0 || p == end || *p != '.') return false;
    const char* const fraction = ++p;
    while (p != end && is_digit(*p)) m = m * 10 + static_cast<std::uint64_t>(*p++ - '0');
    const auto decimals = static_cast<int>(p - fraction);
    if (decimals == 0 || digits + decimals > 15) return false;
    int exponent = 0;
    if (p != end) {
        if (*p != 'E' && *p != 'e') return false;
        ++p;
        const bool down = p != end && *p == '-';
        if (p != end && (*p == '-' || *p == '+')) ++p;
        const char* const first = p;
        while (p != end && is_digit(*p) && p - first < 3) exponent = exponent * 10 + (*p++ - '0');
        if (p == first || p != end) return false;
        if (down) exponent = -exponent;
    }
    const int scale = exponent - decimals;
    if (scale < -22 || scale > 22) return false;
    const double value = scale < 0 ? static_cast<double>(m) / powers_of_ten[-scale]
                                   : static_cast<double>(m) * powers_of_ten[scale];
    out = negative ? -value : value;
    return true;
}

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Parsed in place, without a copy, unless the field needs its exponent letter changed or a
// leading plus sign removed (std::from_chars takes neither).
bool fixed_field(std::string_view line, Columns columns, double& out) {
    if (line.size() < columns.last) return false;
    std::string_view text = trim_blanks(columns.in(line));
    if (text.empty()) return false;
    if (parse_plain_decimal(text, out)) return true;
    std::string copy;
    bool letter_d = false;
    for (const char c : text) letter_d |= c == 'D' || c == 'd';
    if (text[0] == '+' || letter_d) {
        copy = std::string(text);
        std::replace(copy.begin(), copy.end(), 'D', 'E');
        std::replace(copy.begin(), copy.end(), 'd', 'E');
        if (copy[0] == '+') copy.erase(0, 1);
        text = copy;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

std::optional<LineField> parse_table_line(std::string_view line, TableLine& out) {
    for (std::size_t q = 0; q < quantity_count; ++q) {
        predict::HarmonicConstant& constant = out.quantities[q];
        if (!fixed_field(line, amplitude_columns(q), constant.amplitude)) return LineField{q, false};
        if (!fixed_field(line, phase_columns(q), constant.phase)) return LineField{q, true};
    }
    out.lon = trim_blanks(longitude_columns.in(line));
    out.lat = trim_blanks(latitude_columns.in(line));
    return std::nullopt;
}

std::string field_refusal(const std::string& path, long line, LineField f, std::size_t n) {
    const Columns columns = field_columns(f);
    return path + ":" + std::to_string(line) + ": expected a number in columns " + std::to_string(columns.first) + "-" +
           std::to_string(columns.last) + " (" + std::string(quantity_words[f.quantity]) +
           (f.phase ? " phase" : " amplitude") + " of position " + std::to_string(n) + ")";
}

std::string elsewhere_refusal(const std::string& path, long line, std::size_t n) {
    return path + ":" + std::to_string(line) + ": position " + std::to_string(n) +
           " lies elsewhere than in the first table: run tides_coastdata again";
}

void store_components(PositionTable& t, std::size_t slot, std::size_t kept, const TableLine& line) {
    for (std::size_t q = 0; q < quantity_count; ++q) {
        const predict::Components c = predict::to_components(line.quantities[q]);
        t.quantities[q].a[slot * t.nhc + kept] = c.a;
        t.quantities[q].b[slot * t.nhc + kept] = c.b;
    }
}

}  // namespace tides::predict_tool
