// The rows of the two outputs, rendered as std::to_chars renders them (shortest-exact for
// integers, and correctly rounded to a fixed number of decimals for values; values mostly from
// an integer count, which gives the same text faster), so that the text of a value never
// depends on the locale or on the C library. Relies on the prediction library's time
// formatting.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tides::predict_tool {

inline constexpr std::string_view series_header =
    "position,longitude,latitude,outside,distance_km,time,elevation_m,east_m_s,north_m_s\n";
inline constexpr std::string_view extremes_header =
    "position,longitude,latitude,outside,distance_km,time,elevation_m,kind\n";

// value to four decimals (0.1 mm, 0.1 mm/s); a value that rounds to zero is written 0.0000,
// never -0.0000; a value that is not finite (one from constants tides.out does not show as
// numbers) as nothing, a blank field.
void append_value(std::string& out, double value);
// The text of append_value written at p, which has room for value_text_room bytes; returns
// its end. For writers that lay out whole rows in a buffer of their own.
inline constexpr std::size_t value_text_room = 320;
char* put_value(char* p, double value);
// The same text from the nearest integer count of 0.0001, appended when that count is certain
// (magnitudes under 1e5 whose value x 1e4 does not round to a half); false, nothing appended, else.
bool append_value_by_integer(std::string& out, double value);

void append_time(std::string& out, double seconds);

// A distance from the mesh in km to three decimals (1 m); nothing for an unknown (NaN) one.
void append_distance(std::string& out, double km);

void append_integer(std::string& out, long value);

}  // namespace tides::predict_tool
