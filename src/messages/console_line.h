// Free-form console lines: one blank, then the items in order. A text item is written exactly;
// an integer item is right-justified in 12 columns, which always leaves it a leading blank.
// A blank line is the line whose only item is " ": two blanks.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace tides {

using ConsoleItem = std::variant<std::string_view, std::int32_t>;

void append_console_line(std::string& out, std::initializer_list<ConsoleItem> items);

}  // namespace tides
