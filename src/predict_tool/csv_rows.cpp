// Value rendering for the CSV outputs.
#include "predict_tool/csv_rows.h"

#include <charconv>

#include "predict/utc_time.h"

namespace tides::predict_tool {

// Appends single values to the caller's string from small stack buffers; separators and line ends
// are left to the caller.
void append_value(std::string& out, double value) {
    char text[48];
    auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
    std::string_view s(text, static_cast<std::size_t>(end - text));
    // -0.00003 is rendered as "-0.0000"; dropping its first character leaves "0.0000".
    if (s == "-0.0000") s.remove_prefix(1);
    out.append(s);
}

void append_time(std::string& out, double seconds) {
    char text[24];
    out.append(text, predict::format_utc_time(seconds, text));
}

void append_integer(std::string& out, long value) {
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace tides::predict_tool
