// One data line of a tides.out table: the six numbers in their fixed columns (amplitudes and
// phases of elevation, east and north velocity), the coordinates as written, the one-line
// diagnostics of a line that does not hold them, and the storing of a position's constants as
// the components A cos G and A sin G. Both readers of tides.out (the sequential one and the
// parallel one of the fixed layout) go through here, so a line is accepted or refused, and
// its values stored, the same way by either. Relies on run_files.h for the table it fills.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "predict_tool/run_files.h"

namespace tides::predict_tool {

struct ResultRow {
    double v[6];                // elevation amplitude, phase, east amplitude, phase, north amplitude, phase
    std::string_view lon, lat;  // blanks removed
};

// The row of a line; -1 when every field reads, else the index of the first that does not.
int parse_result_row(std::string_view line, ResultRow& row);

// "path:line: expected a number in columns ... (what of position n)" for field `f`.
std::string field_refusal(const std::string& path, long line, int f, std::size_t n);
// "path:line: position n lies elsewhere than in the first table: run tides_coastdata again".
std::string elsewhere_refusal(const std::string& path, long line, std::size_t n);

// Stores the components of `row` for chosen position `slot` and kept constituent `kept`;
// the table's stores must already hold the slot.
void store_components(PositionTable& t, std::size_t slot, std::size_t kept, const ResultRow& row);

std::string_view trim_blanks(std::string_view s);

// The nearest double to a plain decimal such as -12.345 or 0.13413E+01 (digits, a point,
// digits, an optional exponent of up to three digits; at most 15 digits, a power of ten within
// 10^+-22), as std::from_chars reads it; false, out untouched, for any other text.
bool parse_plain_decimal(std::string_view text, double& out);

// The real number in columns first .. last (from 1) of a line; D exponents as E.
bool fixed_field(std::string_view line, std::size_t first, std::size_t last, double& out);

}  // namespace tides::predict_tool
