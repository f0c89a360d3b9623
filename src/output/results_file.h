// The results file tides.out: a fixed six-record header written before any input is read, and
// after the last position one table per constituent: a four-record heading with the name, then
// one 99-column data line per position (position, then amplitude and phase of the elevation,
// the east velocity and the north velocity).
#pragma once

#include <cstdint>
#include <functional>

#include "input/constituent_database.h"
#include "input/harmonic.h"
#include "input/point_list.h"
#include "records/text_output.h"

namespace tides {

void write_results_header(TextOutput& tides_out);

// Fills out[j nhc + k - 1] with the entry of constituent k (1 .. nhc) at position first + j, for
// j = 0 .. count - 1.
using ResultRows = std::function<void(std::int32_t first, std::int32_t count, Harmonic* out)>;

// Tables for constituents 1 .. nhc (none when nhc is below 1). Every line has the same length,
// so in a regular file each line's place is known: the lines of all constituents are rendered
// for a batch of positions at a time, on up to `threads` threads, and written at their places,
// which reads each position's harmonics once. Any other output takes the tables in order.
void write_constituent_tables(TextOutput& tides_out, const PointList& points, const ConstituentTable& constituents,
                              const ResultRows& rows, int threads);

// A data line without its line end: 99 characters from the 27 characters of the position's
// prefix (blank, longitude, two blanks, latitude, two blanks) and the entry. Returns the end.
inline constexpr std::size_t data_line_prefix = 27;
inline constexpr std::size_t data_line_length = 99;
char* render_position_prefix(char* out, float xout, float yout);
char* render_data_line(char* out, const char* prefix, const Harmonic& entry);

}  // namespace tides
