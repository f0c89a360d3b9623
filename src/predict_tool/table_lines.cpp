// The fields of a table line and what is done with them.
#include "predict_tool/table_lines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "results/results_layout.h"

namespace tides::predict_tool {

namespace {

// The names of the quantities in these diagnostics, shorter than those of input/harmonic.h.
constexpr std::string_view quantity_words[quantity_count] = {"elevation", "east", "north"};
// Indexed by quantity number like quantity_words. These longer names serve the end of a warning in
// UnshownFields::add, where the whole quantity is left blank and not just its amplitude or phase.
constexpr std::string_view quantity_names[quantity_count] = {"elevation", "east velocity", "north velocity"};

// The quantity index is ignored for the two coordinates, which have one fixed place in the line.
// The default branch is the amplitude.
Columns field_columns(LineField f) {
    switch (f.part) {
        case LineField::longitude: return longitude_columns;
        case LineField::latitude: return latitude_columns;
        case LineField::phase: return phase_columns(f.quantity);
        default: return amplitude_columns(f.quantity);
    }
}

// "elevation phase", "longitude".
std::string field_words(LineField f) {
    switch (f.part) {
        case LineField::longitude: return "longitude";
        case LineField::latitude: return "latitude";
        case LineField::phase: return std::string(quantity_words[f.quantity]) + " phase";
        default: return std::string(quantity_words[f.quantity]) + " amplitude";
    }
}

// The texts the results writer puts in a field for a value it cannot show as a number: one that
// is not finite, or asterisks across the whole field for one too wide for it.
bool unshown_number(std::string_view field) {
    // The words are compared without their blanks, but the asterisks below are looked for in the
    // untrimmed field: "  ***" does not fill its columns and so does not count as an unshown
    // number.
    const std::string_view text = trim_blanks(field);
    if (text == "Infinity" || text == "-Infinity" || text == "Inf" || text == "-Inf" || text == "NaN") return true;
    return !field.empty() && field.find_first_not_of('*') == std::string_view::npos;
}

// What reading a field gave.
enum class FieldRead { number, unshown, refused };

// `out` is meaningful only when the result is number; on the other results a failed conversion may
// have left something in it.
FieldRead read_field(std::string_view line, Columns columns, double& out) {
    // The number is tried first. A word such as "NaN" gets past std::from_chars but fails the
    // finiteness test in fixed_field, so it still reaches the test for unshown values.
    if (fixed_field(line, columns, out)) return FieldRead::number;
    // The length is tested before the columns are cut out; a line that ends inside the field is
    // refused, even if what is there is all asterisks.
    if (line.size() >= columns.last && unshown_number(columns.in(line))) return FieldRead::unshown;
    return FieldRead::refused;
}

// 10^0 .. 10^22, every one a double exactly (5^22 < 2^53).
constexpr double powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A plain range test, independent of the locale and valid for negative char values, which
// std::isdigit does not accept.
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
    // A long run of digits may wrap this unsigned integer, which is harmless: the count of digits
    // is checked before m is used.
    std::uint64_t m = 0;
    const char* const whole = p;
    while (p != end && is_digit(*p)) m = m * 10 + static_cast<std::uint64_t>(*p++ - '0');
    const auto digits = p - whole;
    // Texts such as "12" or ".5" leave here and are read by std::from_chars in fixed_field
    // instead.
    if (digits == 0 || p == end || *p != '.') return false;
    const char* const fraction = ++p;
    while (p != end && is_digit(*p)) m = m * 10 + static_cast<std::uint64_t>(*p++ - '0');
    const auto decimals = static_cast<int>(p - fraction);
    // Leading zeros count towards the 15, so the limit is stricter than exactness needs; a text
    // over it merely takes the slower way.
    if (decimals == 0 || digits + decimals > 15) return false;
    int exponent = 0;
    if (p != end) {
        if (*p != 'E' && *p != 'e') return false;
        ++p;
        const bool down = p != end && *p == '-';
        if (p != end && (*p == '-' || *p == '+')) ++p;
        // The loop stops after three digits, which keeps the exponent at 999 at most; a fourth
        // digit leaves p short of the end and the text is turned down.
        const char* const first = p;
        while (p != end && is_digit(*p) && p - first < 3) exponent = exponent * 10 + (*p++ - '0');
        if (p == first || p != end) return false;
        if (down) exponent = -exponent;
    }
    // For 0.13413E+01, m is 13413 with 5 decimals and exponent 1, so scale is 1 - 5 = -4 and the
    // value is 13413 / 10^4 = 1.3413.
    const int scale = exponent - decimals;
    if (scale < -22 || scale > 22) return false;
    const double value =
        scale < 0 ? static_cast<double>(m) / powers_of_ten[-scale] : static_cast<double>(m) * powers_of_ten[scale];
    // The sign is applied last, so "-0.0" gives negative zero. This is the one place that writes
    // `out`, which keeps it untouched on every false return.
    out = negative ? -value : value;
    return true;
}

// The result is a view into the same characters, valid only as long as they are; a text of nothing
// but blanks gives an empty view.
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
    // Declared outside the branch because `text` may point into it until the conversion is done.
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
    // The conversion must use up the whole text, so "1.5 2" is refused, and so is a number beyond
    // the range of double. The finiteness test turns away the infinities and NaN that
    // std::from_chars accepts.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

// The fields are taken in column order, so the first refused is the leftmost.
std::optional<LineRefusal> parse_table_line(std::string_view line, TableLine& out) {
    // A TableLine may be used again for the next line, so the notes of the previous one are
    // cleared first. After a refusal the rest of `out` is only partly filled.
    out.unshown_value.reset();
    out.unshown_coordinate.reset();
    const auto refused = [&](LineField f, bool out_of_range) {
        const Columns columns = field_columns(f);
        return LineRefusal{f, out_of_range,
                           std::string(line.size() >= columns.last ? trim_blanks(columns.in(line)) : "")};
    };
    // Keeps only the first unshown coordinate and the first unshown value. Their texts, like lon
    // and lat, are views into `line`, which must outlive `out`; a refusal copies its text instead.
    const auto unshown = [&](LineField f) {
        std::optional<UnshownField>& first = f.part == LineField::longitude || f.part == LineField::latitude
                                                 ? out.unshown_coordinate
                                                 : out.unshown_value;
        if (!first) first = UnshownField{f, trim_blanks(field_columns(f).in(line))};
    };
    for (const LineField f : {LineField{LineField::longitude, 0}, LineField{LineField::latitude, 0}}) {
        // Serves only to check that the coordinate is a number; what is kept is its text as
        // written.
        double value = 0;
        std::string_view& text = f.part == LineField::longitude ? out.lon : out.lat;
        switch (read_field(line, field_columns(f), value)) {
            case FieldRead::refused: return refused(f, false);
            case FieldRead::unshown:
                unshown(f);
                text = {};
                break;
            case FieldRead::number: text = trim_blanks(field_columns(f).in(line)); break;
        }
    }
    for (std::size_t q = 0; q < quantity_count; ++q) {
        predict::HarmonicConstant& constant = out.quantities[q];
        bool known = true;
        // An unshown amplitude does not end the loop: the phase is still read, so that a malformed
        // one is refused all the same.
        for (const LineField f : {LineField{LineField::amplitude, q}, LineField{LineField::phase, q}}) {
            double& value = f.part == LineField::phase ? constant.phase : constant.amplitude;
            switch (read_field(line, field_columns(f), value)) {
                case FieldRead::refused: return refused(f, false);
                case FieldRead::unshown:
                    unshown(f);
                    known = false;
                    break;
                case FieldRead::number:
                    // Both ends of the phase range, 0 and 360, are accepted, and negative zero
                    // passes as it is not below 0.
                    if (f.part == LineField::amplitude ? value < 0 : value < 0 || value > 360) return refused(f, true);
                    break;
            }
        }
        // Replaces both members, since one of them may hold a good number and the other a
        // leftover. The other quantities of the line keep their values.
        if (!known) constant = {std::numeric_limits<double>::quiet_NaN(), 0.0};
    }
    return std::nullopt;
}

std::string field_refusal(const std::string& path, long line, const LineRefusal& r, std::size_t n) {
    const Columns columns = field_columns(r.field);
    const std::string where = "columns " + std::to_string(columns.first) + "-" + std::to_string(columns.last);
    const std::string what = " (" + field_words(r.field) + " of position " + std::to_string(n) + ")";
    const std::string at = path + ":" + std::to_string(line) + ": ";
    if (!r.out_of_range) return at + "expected a number in " + where + what;
    const bool phase = r.field.part == LineField::phase;
    return at + r.text + " in " + where +
           (phase ? " is not a phase from 0 to 360 degrees" : " is a negative amplitude") + what;
}

void UnshownFields::add(const std::string& path, long line, std::size_t n, LineField f, std::string_view text,
                        std::string_view name) {
    // Grows at least twofold to keep repeated calls cheap: with 10 entries, position 10 gives 20
    // and position 50 gives 51.
    if (marked.size() <= n) marked.resize(std::max(n + 1, marked.size() * 2), 0);
    // A position is counted once however many of its fields are unshown, whereas `lines` goes up
    // with every call.
    if (!marked[n]) {
        marked[n] = 1;
        ++positions;
    }
    ++lines;
    // With the list full, a line at or after its last entry could not stay in it, so its text is
    // not built. The counts above already include it.
    if (first.size() == lines_named && line >= first.back().first) return;
    const bool coordinate = f.part == LineField::longitude || f.part == LineField::latitude;
    std::string warning = path + ":" + std::to_string(line) + ": warning: the " + field_words(f);
    if (!coordinate) warning += " of " + std::string(name);
    const bool too_wide = !text.empty() && text.find_first_not_of('*') == std::string_view::npos;
    warning += " of position " + std::to_string(n) + (too_wide ? " is too wide for its columns" : " is not finite") +
               " (\"" + std::string(text) + "\"): ";
    warning += coordinate ? std::string("it is left blank")
                          : "its " + std::string(quantity_names[f.quantity]) + " is left blank";
    // Lines may arrive out of order, so each warning is inserted at its place; the list can
    // briefly hold one too many, and the entry with the highest line is then dropped.
    const auto place =
        std::lower_bound(first.begin(), first.end(), line, [](const auto& e, long l) { return e.first < l; });
    first.insert(place, {line, std::move(warning)});
    if (first.size() > lines_named) first.pop_back();
}

std::string UnshownFields::warnings(const std::string& path, std::string_view tool) const {
    if (positions == 0) return {};
    std::string out;
    for (const auto& [line, warning] : first) out += warning + "\n";
    out += std::string(tool) + ": warning: " + std::to_string(positions) +
           (positions == 1 ? " position" : " positions") + " of " + path +
           " with a value not shown as a number (not finite, or too wide for its columns), on " +
           std::to_string(lines) + (lines == 1 ? " line" : " lines");
    // With 12 lines counted and 10 kept, the summary adds ", the first 10 named above"; when every
    // line is named it says nothing of this.
    if (lines > first.size()) out += ", the first " + std::to_string(first.size()) + " named above";
    out += "; those values are left blank\n";
    return out;
}

std::string elsewhere_refusal(const std::string& path, long line, std::size_t n) {
    return path + ":" + std::to_string(line) + ": position " + std::to_string(n) +
           " lies elsewhere than in the first table: run tides_coastdata again";
}

// Each position owns a run of nhc consecutive values, one per kept constituent: with nhc 8, slot 2
// and kept 3 the index is 19. `kept` must stay below nhc, or the value would land in the next
// position's run.
void store_components(PositionTable& t, std::size_t slot, std::size_t kept, const TableLine& line) {
    for (std::size_t q = 0; q < quantity_count; ++q) {
        const predict::Components c = predict::to_components(line.quantities[q]);
        t.quantities[q].a[slot * t.nhc + kept] = c.a;
        t.quantities[q].b[slot * t.nhc + kept] = c.b;
    }
}

}  // namespace tides::predict_tool
