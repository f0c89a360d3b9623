// Builds free-form console lines.
#include "messages/console_line.h"

#include "render/field_render.h"

namespace tides {

namespace {
// The longest 32-bit value, -2147483648, takes 11 characters, so 12 columns keep every integer
// apart from the text before it.
constexpr int console_integer_width = 12;
}

void append_console_line(std::string& out, std::initializer_list<ConsoleItem> items) {
    out += ' ';
    for (const ConsoleItem& item : items) {
        if (const auto* text = std::get_if<std::string_view>(&item)) {
            // Text gets no separator, so callers put any blanks inside the item itself.
            out += *text;
        } else {
            render_integer(out, std::get<std::int32_t>(item), console_integer_width);
        }
    }
    out += '\n';
}

}  // namespace tides
