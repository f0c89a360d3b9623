// The layout of tides.out, defined here once for its writer (results_file.h), for
// tides_predict's readers and for the test that holds tools/run_files.py to it: a header of
// six records whose third holds the mark below, then per constituent a heading (two empty
// records, a blank and the name in A10, an empty record) and one data line of 99 columns per
// position: a blank, the longitude in F11.6, two blanks, the latitude in F11.6, two blanks, then
// for each quantity (elevation, east velocity, north velocity) its amplitude in E12.5, two
// blanks and its phase in F8.3, the quantities three blanks apart.
#pragma once

#include <cstddef>
#include <string_view>

#include "input/harmonic.h"
#include "records/fixed_format.h"

namespace tides {

inline constexpr std::size_t results_header_records = 6;
inline constexpr std::size_t results_header_mark_record = 3;
inline constexpr std::string_view results_header_mark = "Constituent";

inline constexpr Columns heading_name_columns{2, 11};

inline constexpr int coordinate_width = 11, coordinate_decimals = 6;
inline constexpr int amplitude_width = 12, amplitude_digits = 5;
inline constexpr int phase_width = 8, phase_decimals = 3;
inline constexpr int coordinate_gap = 2, amplitude_gap = 2, quantity_gap = 3;

inline constexpr Columns longitude_columns{2, 1 + coordinate_width};
inline constexpr Columns latitude_columns{longitude_columns.last + coordinate_gap + 1,
                                          longitude_columns.last + coordinate_gap + coordinate_width};
// The position's part of a data line: everything before the first amplitude.
inline constexpr std::size_t data_line_prefix = latitude_columns.last + coordinate_gap;

inline constexpr std::size_t quantity_columns = amplitude_width + amplitude_gap + phase_width;
constexpr Columns amplitude_columns(std::size_t q) {
    const std::size_t first = data_line_prefix + 1 + q * (quantity_columns + quantity_gap);
    return {first, first + amplitude_width - 1};
}
constexpr Columns phase_columns(std::size_t q) {
    const std::size_t first = amplitude_columns(q).last + amplitude_gap + 1;
    return {first, first + phase_width - 1};
}
inline constexpr std::size_t data_line_length = phase_columns(quantity_count - 1).last;
inline constexpr std::size_t data_line_bytes = data_line_length + 1;  // with its line end

static_assert(data_line_prefix == 27 && data_line_length == 99);

}  // namespace tides
