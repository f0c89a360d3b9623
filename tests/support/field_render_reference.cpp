// The to_chars renderings. Negative values, negative zero included, keep their minus sign even
// when they round to zero. Values that are not finite are written "Infinity", "-Infinity" or
// "NaN" when that fits the field, else "Inf" or "-Inf", else asterisks.
#include "support/field_render_reference.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tides_reference {

namespace {

void right_justify(std::string& out, std::string_view sign, std::string_view body, int width) {
    std::size_t length = sign.size() + body.size();
    if (length > static_cast<std::size_t>(width)) {
        out.append(static_cast<std::size_t>(width), '*');
        return;
    }
    out.append(static_cast<std::size_t>(width) - length, ' ');
    out += sign;
    out += body;
}

// Room for the 39 integer digits of the largest float, a point, the decimals, an exponent.
thread_local std::string scratch;

char* to_chars_exact(float value, std::chars_format format, int precision) {
    scratch.resize(64 + static_cast<std::size_t>(precision < 0 ? 0 : precision));
    return std::to_chars(scratch.data(), scratch.data() + scratch.size(), value, format, precision).ptr;
}

void render_not_finite(std::string& out, float value, int width) {
    std::string_view rendering;
    if (std::isnan(value)) {
        rendering = "NaN";
    } else {
        bool negative = std::signbit(value);
        rendering = negative ? "-Infinity" : "Infinity";
        if (rendering.size() > static_cast<std::size_t>(width)) rendering = negative ? "-Inf" : "Inf";
    }
    right_justify(out, "", rendering, width);
}

}  // namespace

void render_integer(std::string& out, std::int32_t value, int width) {
    std::array<char, 16> buffer;
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    right_justify(out, "", std::string_view(buffer.data(), result.ptr - buffer.data()), width);
}

void render_fixed(std::string& out, float value, int width, int decimals) {
    if (!std::isfinite(value)) {
        render_not_finite(out, value, width);
        return;
    }
    std::string_view sign = std::signbit(value) ? "-" : "";
    char* end = to_chars_exact(std::fabs(value), std::chars_format::fixed, decimals);
    if (decimals == 0) *end++ = '.';
    right_justify(out, sign, std::string_view(scratch.data(), end - scratch.data()), width);
}

void render_exponent(std::string& out, float value, int width, int digits) {
    if (!std::isfinite(value)) {
        render_not_finite(out, value, width);
        return;
    }
    std::string_view sign = std::signbit(value) ? "-" : "";
    std::string body = "0.";
    int exponent = 0;
    if (value == 0.0f) {
        body.append(static_cast<std::size_t>(digits), '0');
    } else {
        // d.ddddde+xx with `digits` significant digits; to_chars carries a rounding that reaches
        // 10 into the exponent, which is the mantissa becoming 0.1.
        char* end = to_chars_exact(std::fabs(value), std::chars_format::scientific, digits - 1);
        std::string_view scientific(scratch.data(), end - scratch.data());
        std::size_t e = scientific.find('e');
        for (char c : scientific.substr(0, e)) {
            if (c != '.') body += c;
        }
        std::from_chars(scientific.data() + e + 2, scientific.data() + scientific.size(), exponent);
        if (scientific[e + 1] == '-') exponent = -exponent;
        exponent += 1;
    }
    body += exponent < 0 ? "E-" : "E+";
    int magnitude = exponent < 0 ? -exponent : exponent;
    body += static_cast<char>('0' + magnitude / 10);
    body += static_cast<char>('0' + magnitude % 10);
    right_justify(out, sign, body, width);
}

void render_text(std::string& out, std::string_view text, int width) {
    std::size_t w = static_cast<std::size_t>(width);
    if (text.size() >= w) {
        out += text.substr(0, w);
    } else {
        out.append(w - text.size(), ' ');
        out += text;
    }
}

}  // namespace tides_reference
