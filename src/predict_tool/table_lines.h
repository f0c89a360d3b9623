// One data line of a tides.out table (its columns: results/results_layout.h): the amplitude
// and phase of elevation, east and north velocity, the coordinates as written, the one-line
// diagnostics of a line that does not hold them, and the storing of a position's constants as
// their components. Both readers of tides.out (the sequential one and the parallel one of the
// fixed layout) go through here, so a line is accepted or refused, and its values stored, the
// same way by either. Numbers are read into the double std::from_chars gives. A field that the
// results writer could not show as a number (render/field_render.h: "Infinity", "-Infinity",
// "NaN", "Inf", "-Inf", or asterisks filling a field too narrow for the value) is no fault: its
// quantity, or its coordinate, is unknown at that position, and the readers report it as a
// warning (UnshownFields). A number out of its range (a negative amplitude, a phase outside 0 to
// 360 degrees) is refused.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "input/harmonic.h"
#include "predict/harmonic_sum.h"
#include "predict_tool/position_table.h"
#include "records/fixed_format.h"

namespace tides::predict_tool {

// A field of a data line: a coordinate, or quantity q's amplitude or phase.
struct LineField {
    enum Part { amplitude, phase, longitude, latitude };
    Part part = amplitude;
    std::size_t quantity = 0;  // of an amplitude or a phase
};

struct UnshownField {
    LineField field;
    std::string_view text;  // blanks removed
};

struct TableLine {
    // Elevation, east, north; a quantity with a field not shown as a number has the amplitude
    // NaN and the phase 0, so that its components, and every sum over them, are NaN.
    std::array<predict::HarmonicConstant, quantity_count> quantities;
    std::string_view lon, lat;  // blanks removed; empty for a coordinate not shown as a number
    // The first amplitude or phase, and the first coordinate, not shown as a number.
    std::optional<UnshownField> unshown_value, unshown_coordinate;
};

// A field that is no number of its kind: not a number at all, or out of its range.
struct LineRefusal {
    LineField field;
    bool out_of_range = false;
    std::string text;  // the field, blanks removed
};

// Reads `line` into `out`; the first field that is refused, or none.
std::optional<LineRefusal> parse_table_line(std::string_view line, TableLine& out);

// "path:line: expected a number in columns ... (what of position n)", or for a number out of
// range "path:line: 0.1E+31 in columns 42-49 is not a phase from 0 to 360 degrees (...)".
std::string field_refusal(const std::string& path, long line, const LineRefusal& r, std::size_t n);

// The fields of chosen positions that tides.out does not show as numbers: the first lines with
// one (in line order, which is the order the sequential reader meets them), and the count of
// positions with one. Not safe for concurrent use.
struct UnshownFields {
    static constexpr std::size_t lines_named = 10;
    std::vector<std::pair<long, std::string>> first;  // (line, warning), ascending, at most lines_named
    std::vector<char> marked;                         // by position number
    std::size_t positions = 0, lines = 0;
    // Notes field `f` of position n on `line`, in the table of constituent `name`.
    void add(const std::string& path, long line, std::size_t n, LineField f, std::string_view text,
             std::string_view name);
    // The warning lines, each ended by '\n': the first lines, then the count (said by `tool`);
    // "" when none.
    std::string warnings(const std::string& path, std::string_view tool = "tides_predict") const;
};
// "path:line: position n lies elsewhere than in the first table: run tides_coastdata again".
std::string elsewhere_refusal(const std::string& path, long line, std::size_t n);

// Stores the components of `line` for chosen position `slot` and kept constituent `kept`;
// the table's stores must already hold the slot.
void store_components(PositionTable& t, std::size_t slot, std::size_t kept, const TableLine& line);

std::string_view trim_blanks(std::string_view s);

// The nearest double to a plain decimal such as -12.345 or 0.13413E+01 (digits, a point,
// digits, an optional exponent of up to three digits; at most 15 digits, a power of ten within
// 10^+-22), as std::from_chars reads it; false, out untouched, for any other text.
bool parse_plain_decimal(std::string_view text, double& out);

// The real number in `columns` of a line; D exponents as E.
bool fixed_field(std::string_view line, Columns columns, double& out);

}  // namespace tides::predict_tool
