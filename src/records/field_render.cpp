// Iw and Aw, and the std::string forms of all four renderings, which grow the string by the
// field and render into it. Fw.d is in render_fixed.cpp, Ew.d in render_exponent.cpp.
// Negative values, negative zero included, keep their minus sign even when they round to zero.
// Values that are not finite are written "Infinity", "-Infinity" or "NaN" when that fits the
// field, else "Inf" or "-Inf", else asterisks.
#include "records/field_render.h"

#include "records/render_support.h"

namespace tides {

namespace {

int decimal_length(std::uint32_t value) {
    int length = 1;
    for (std::uint64_t bound = 10; bound <= value; bound *= 10) ++length;
    return length;
}

template <class Render>
void append_field(std::string& out, int width, Render render) {
    if (width <= 0) return;
    std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(width));
    render(out.data() + start);
}

}  // namespace

char* render_integer(char* out, std::int32_t value, int width) {
    if (width <= 0) return out;
    // The magnitude in unsigned arithmetic, so that -2^31 has one.
    const std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    if (decimal_length(magnitude) + (value < 0 ? 1 : 0) > width) return render::fill_asterisks(out, width);
    char* first = render::put_digits(out + width, magnitude);
    if (value < 0) *--first = '-';
    render::pad_to(out, first);
    return out + width;
}

char* render_text(char* out, std::string_view text, int width) {
    if (width <= 0) return out;
    const std::size_t w = static_cast<std::size_t>(width);
    // A text longer than the field keeps its first characters.
    const std::size_t kept = text.size() < w ? text.size() : w;
    std::memset(out, ' ', w - kept);
    if (kept != 0) std::memcpy(out + (w - kept), text.data(), kept);
    return out + width;
}

void render_integer(std::string& out, std::int32_t value, int width) {
    append_field(out, width, [&](char* at) { render_integer(at, value, width); });
}

void render_fixed(std::string& out, float value, int width, int decimals) {
    append_field(out, width, [&](char* at) { render_fixed(at, value, width, decimals); });
}

void render_exponent(std::string& out, float value, int width, int digits) {
    append_field(out, width, [&](char* at) { render_exponent(at, value, width, digits); });
}

void render_text(std::string& out, std::string_view text, int width) {
    append_field(out, width, [&](char* at) { render_text(at, text, width); });
}

}  // namespace tides
