// Builds the diagnostic lines of input failures. A found text is shown as one clean line
// whatever it holds: a byte that does not print (a NUL, a carriage return, an escape sequence, a
// byte that is no part of a valid UTF-8 character, a byte-order mark) is written as an escape,
// and a long text is cut at a character boundary.
#include "failures/file_failure.h"

#include "failures/interruption.h"

namespace tides {

void fail_file(std::string_view file, std::int64_t line, std::string_view message) {
    // A read or an open that a signal cut short, or any failure after one, is the interruption.
    stop_if_interrupted();
    std::string text(file);
    if (line > 0) {
        text += ':';
        text += std::to_string(line);
    }
    text += ": ";
    text += message;
    throw FileFailure(text);
}

namespace {

void append_hex(std::string& out, unsigned char byte) {
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 15];
}

// Length of the valid UTF-8 character at text[pos], or 0 when there is none.
std::size_t utf8_length(std::string_view text, std::size_t pos) {
    const unsigned char lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07;
    } else {
        return 0;
    }
    if (pos + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[pos + k]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    // Characters that do not print or that move the text: C1 controls, line and paragraph
    // separators, the byte-order mark.
    if (code <= 0x9F || code == 0x2028 || code == 0x2029 || code == 0xFEFF) return 0;
    return length;
}

}  // namespace

std::string quoted(std::string_view found) {
    constexpr std::size_t longest = 40;  // characters shown
    std::string text = "\"";
    std::size_t pos = 0;
    for (std::size_t shown = 0; pos < found.size() && shown < longest; ++shown) {
        const unsigned char c = static_cast<unsigned char>(found[pos]);
        if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
            ++pos;
        } else if (c < 0x80) {
            switch (c) {
                case '\0': text += "\\0"; break;
                case '\t': text += "\\t"; break;
                case '\r': text += "\\r"; break;
                case '\n': text += "\\n"; break;
                default: append_hex(text, c);
            }
            ++pos;
        } else if (std::size_t length = utf8_length(found, pos); length > 0) {
            text += found.substr(pos, length);
            pos += length;
        } else {
            append_hex(text, c);
            ++pos;
        }
    }
    if (pos < found.size()) text += "...";
    text += '"';
    return text;
}

}  // namespace tides
