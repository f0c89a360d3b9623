// One data line of a tides.out table (its columns: results/results_layout.h): the amplitude
// and phase of elevation, east and north velocity, the coordinates as written, the one-line
// diagnostics of a line that does not hold them, and the storing of a position's constants as
// their components. Both readers of tides.out (the sequential one and the parallel one of the
// fixed layout) go through here, so a line is accepted or refused, and its values stored, the
// same way by either. Numbers are read into the double std::from_chars gives.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <array>

#include "input/harmonic.h"
#include "predict/harmonic_sum.h"
#include "predict_tool/position_table.h"
#include "records/fixed_format.h"

namespace tides::predict_tool {

struct TableLine {
    std::array<predict::HarmonicConstant, quantity_count> quantities;  // elevation, east, north
    std::string_view lon, lat;                                          // blanks removed
};

// A field of a data line: quantity q, its amplitude or its phase.
struct LineField {
    std::size_t quantity;
    bool phase;
};

// Reads `line` into `out`; the first field that does not read, or none.
std::optional<LineField> parse_table_line(std::string_view line, TableLine& out);

// "path:line: expected a number in columns ... (what of position n)" for field `f`.
std::string field_refusal(const std::string& path, long line, LineField f, std::size_t n);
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
