// The rows of the two outputs, rendered with std::to_chars (shortest-exact for integers, and
// correctly rounded to a fixed number of decimals for values), so that the text of a value
// never depends on the locale or on the C library. Relies on the prediction library's time
// formatting.
#pragma once

#include <string>
#include <string_view>

namespace tides::predict_tool {

inline constexpr std::string_view series_header = "position,longitude,latitude,outside,time,elevation_m,east_m_s,north_m_s\n";
inline constexpr std::string_view extremes_header = "position,time,elevation_m,kind\n";

// value to four decimals (0.1 mm, 0.1 mm/s); a value that rounds to zero is written 0.0000,
// never -0.0000.
void append_value(std::string& out, double value);

void append_time(std::string& out, double seconds);

void append_integer(std::string& out, long value);

}  // namespace tides::predict_tool
