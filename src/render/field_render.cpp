// Iw and Aw, and the std::string forms of all four renderings, which grow the string by the
// field and render into it. Fw.d is in render_fixed.cpp, Ew.d in render_exponent.cpp.
// Negative values, negative zero included, keep their minus sign even when they round to zero.
// Values that are not finite are written "Infinity", "-Infinity" or "NaN" when that fits the
// field, else "Inf" or "-Inf", else asterisks.
#include "render/field_render.h"

#include "render/render_support.h"

namespace tides {

namespace {

// With 2^(b-1) <= value < 2^b, floor(b * 1233 / 4096) is floor(log10(2^b)) for b <= 32, so
// the length is that or one more; one comparison tells.
int decimal_length(std::uint32_t value) {
    const int guess = (static_cast<int>(std::bit_width(value | 1u)) * 1233) >> 12;
    return guess + (value >= render::power_of_ten[guess] ? 1 : 0);
}

template <class Render>
void append_field(std::string& out, int width, Render render) {
    if (width <= 0) return;
    std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(width));
    render(out.data() + start);
}

// Any width, digit by digit.
char* render_integer_any(char* out, std::int32_t value, int width) {
    // The magnitude in unsigned arithmetic, so that -2^31 has one.
    const std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    if (decimal_length(magnitude) + (value < 0 ? 1 : 0) > width) return render::fill_asterisks(out, width);
    std::memset(out, ' ', static_cast<std::size_t>(width));
    char* first = render::put_digits(out + width, magnitude);
    if (value < 0) first[-1] = '-';
    return out + width;
}

// I8 and I12: a magnitude below 10^8 is written as one word of eight columns, after blanks.
template <int width>
char* render_integer_width(char* out, std::int32_t value) {
    static_assert(width >= 8 && width <= 16);
    const bool negative = value < 0;
    const std::uint32_t magnitude =
        negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    if (magnitude >= 100000000u || (width == 8 && negative && magnitude >= 10000000u)) {
        return render_integer_any(out, value, width);
    }
    // With eight digits the sign goes before the word.
    const bool sign_in_word = negative && magnitude < 10000000u;
    const std::uint64_t columns = render::blank_leading_zeros<8>(render::eight_digits(magnitude), sign_in_word);
    if constexpr (width > 8) {
        std::memset(out, ' ', width - 8);
        out[width - 9] = negative && !sign_in_word ? '-' : ' ';
    }
    std::memcpy(out + width - 8, &columns, 8);
    return out + width;
}

}  // namespace

char* render_integer(char* out, std::int32_t value, int width) {
    if constexpr (std::endian::native == std::endian::little) {
        if (width == 8) return render_integer_width<8>(out, value);
        if (width == 12) return render_integer_width<12>(out, value);
    }
    if (width <= 0) return out;
    return render_integer_any(out, value, width);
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
