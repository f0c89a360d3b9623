// The words for values that are not finite, and the std::to_chars renderings for the field
// shapes that the integer paths of render_fixed.cpp and render_exponent.cpp leave out (very
// wide fields, many digits). std::to_chars with a precision gives the exact binary value
// rounded to nearest with ties to even; it writes into the field itself, so a rendering that
// does not fit shows up as a conversion that runs out of room.
#include "render/render_support.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace tides::render {

namespace {

// `text` right-justified in the field, or asterisks when it does not fit.
char* right_justify(char* out, std::string_view text, int width) {
    if (text.size() > static_cast<std::size_t>(width)) return fill_asterisks(out, width);
    char* first = out + width - static_cast<int>(text.size());
    pad_to(out, first);
    std::memcpy(first, text.data(), text.size());
    return out + width;
}

// The body [out, out + length) moves to the end of the field, after blanks and the sign.
char* move_right(char* out, int length, bool negative, int width) {
    char* first = out + width - length;
    std::memmove(first, out, static_cast<std::size_t>(length));
    if (negative) *--first = '-';
    pad_to(out, first);
    return out + width;
}

}  // namespace

char* render_not_finite(char* out, float value, int width) {
    if (std::isnan(value)) return right_justify(out, "NaN", width);
    bool negative = std::signbit(value);
    std::string_view word = negative ? "-Infinity" : "Infinity";
    if (word.size() > static_cast<std::size_t>(width)) word = negative ? "-Inf" : "Inf";
    return right_justify(out, word, width);
}

char* render_fixed_general(char* out, float value, int width, int decimals) {
    bool negative = std::signbit(value);
    // Fw.0 is written with its point: "12.".
    int room = width - (negative ? 1 : 0) - (decimals == 0 ? 1 : 0);
    if (room <= 0) return fill_asterisks(out, width);
    auto [end, error] = std::to_chars(out, out + room, std::fabs(value), std::chars_format::fixed, decimals);
    if (error != std::errc{}) return fill_asterisks(out, width);
    if (decimals == 0) *end++ = '.';
    return move_right(out, static_cast<int>(end - out), negative, width);
}

char* render_exponent_general(char* out, float value, int width, int digits) {
    bool negative = std::signbit(value);
    // 0.ddddE+xx: to_chars gives d.dddde+xx, whose digits are the same and whose exponent is one
    // less; a rounding that reaches 10 is carried by to_chars into the exponent. A precision
    // below zero stands for to_chars' default of 6, so E w.0 writes seven digits.
    int significant = value == 0.0f ? (digits > 0 ? digits : 0) : (digits >= 1 ? digits : 7);
    int length = significant + 6;  // "0." digits "E+xx": a float's exponent has two digits
    if (length + (negative ? 1 : 0) > width) return fill_asterisks(out, width);
    char* body = out + width - length;
    if (value == 0.0f) {
        body[0] = '0';
        body[1] = '.';
        std::memset(body + 2, '0', static_cast<std::size_t>(significant));
        std::memcpy(body + 2 + significant, "E+00", 4);
    } else {
        // "d.ddde+xx" is one character shorter than the body (two shorter with one digit, which
        // to_chars writes without a point), so it is written one column in and rearranged.
        char* text = body + 1;
        auto [end, error] =
            std::to_chars(text, out + width, std::fabs(value), std::chars_format::scientific, digits - 1);
        (void)error;  // the room was counted above
        int exponent = (end[-2] - '0') * 10 + (end[-1] - '0');
        if (end[-3] == '-') exponent = -exponent;
        exponent += 1;
        char first_digit = text[0];
        body[0] = '0';
        body[1] = '.';
        body[2] = first_digit;
        char* tail = body + 2 + significant;
        tail[0] = 'E';
        tail[1] = exponent < 0 ? '-' : '+';
        int magnitude = exponent < 0 ? -exponent : exponent;
        tail[2] = static_cast<char>('0' + magnitude / 10);
        tail[3] = static_cast<char>('0' + magnitude % 10);
    }
    if (negative) body[-1] = '-';
    pad_to(out, negative ? body - 1 : body);
    return out + width;
}

}  // namespace tides::render
