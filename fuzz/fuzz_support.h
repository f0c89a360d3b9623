// Shared pieces of the fuzz targets: a check that stops the run with a message (an abort, so
// that the fuzzer keeps the input), the rules every diagnostic line keeps (one clean line that
// names its file, with a line number no further than one past the input's last line), files in
// memory that the readers open by name, and the exact reference conversions that the parsers of
// the tool are held to: glibc's strtof and strtoll, which round correctly, behind a grammar
// checked by a small state machine written apart from the tool's own scanner.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace tides_fuzz {

[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

inline void check(bool ok, const std::string& what) {
    if (!ok) fail(what);
}

inline std::uint32_t bits(float value) {
    std::uint32_t b;
    std::memcpy(&b, &value, sizeof b);
    return b;
}

inline bool same_float(float a, float b) { return bits(a) == bits(b); }

// Lines of a text as the readers count them: every line end, and a last line without one.
inline std::int64_t line_count(std::string_view text) {
    std::int64_t lines = 0;
    for (char c : text) lines += c == '\n';
    if (!text.empty() && text.back() != '\n') ++lines;
    return lines;
}

// Whether `text` is valid UTF-8 without control characters, as a diagnostic must be.
inline bool clean_line(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (length == 0 || c > 0xF4 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) return false;  // C1
        i += length;
    }
    return true;
}

// "file:line: message" or "file: message", one clean line, the line within the input.
inline void check_diagnostic(std::string_view message, std::string_view file, std::int64_t lines) {
    check(clean_line(message), "diagnostic is not one clean line: " + std::string(message));
    check(message.size() < 600, "diagnostic too long: " + std::string(message));
    check(message.substr(0, file.size()) == file && message.size() > file.size() + 1 && message[file.size()] == ':',
          "diagnostic does not begin with its file: " + std::string(message));
    std::string_view rest = message.substr(file.size() + 1);
    if (rest[0] == ' ') return;
    std::int64_t line = 0;
    std::size_t k = 0;
    while (k < rest.size() && rest[k] >= '0' && rest[k] <= '9' && line < (std::int64_t{1} << 40)) {
        line = line * 10 + (rest[k++] - '0');
    }
    check(k > 0 && k < rest.size() && rest[k] == ':', "diagnostic without a line number: " + std::string(message));
    check(line >= 1 && line <= lines + 1, "diagnostic names line " + std::to_string(line) + " of " +
                                              std::to_string(lines) + ": " + std::string(message));
}

// A file in memory that the readers open by its name under /proc/self/fd.
class MemoryFile {
public:
    explicit MemoryFile(std::string_view content) : fd_(::memfd_create("tides_fuzz", 0)) {
        check(fd_ >= 0, "memfd_create failed");
        for (std::size_t written = 0; written < content.size();) {
            const ssize_t n = ::write(fd_, content.data() + written, content.size() - written);
            check(n > 0, "memfd write failed");
            written += static_cast<std::size_t>(n);
        }
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    std::string name() const { return "/proc/self/fd/" + std::to_string(fd_); }
    std::string content() const {
        std::string text;
        char chunk[65536];
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(fd_, chunk, sizeof chunk, at);
            check(n >= 0, "memfd read failed");
            if (n == 0) return text;
            text.append(chunk, static_cast<std::size_t>(n));
            at += n;
        }
    }

private:
    int fd_;
};

// The forms of numbers, as state machines over character classes.
enum class Form { integer, free_real, fixed_real };

inline bool has_form(std::string_view text, Form form) {
    // States: 0 start, 1 sign, 2 digits, 3 point before any digit, 4 fraction, 5 exponent
    // letter, 6 exponent sign, 7 exponent digits.
    int state = 0;
    for (char c : text) {
        const bool digit = c >= '0' && c <= '9';
        const bool sign = c == '+' || c == '-';
        const bool point = c == '.';
        const bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd';
        int next = -1;
        switch (state) {
            case 0: next = sign ? 1 : digit ? 2 : point && form != Form::integer ? 3 : -1; break;
            case 1: next = digit ? 2 : point && form != Form::integer ? 3 : -1; break;
            case 2:
            case 4:
                if (digit)
                    next = state;
                else if (form == Form::integer)
                    next = -1;
                else if (point && state == 2)
                    next = 4;
                else if (letter)
                    next = 5;
                else if (sign && form == Form::fixed_real)
                    next = 6;
                break;
            case 3: next = digit ? 4 : -1; break;
            case 5: next = sign ? 6 : digit ? 7 : -1; break;
            case 6:
            case 7: next = digit ? 7 : -1; break;
        }
        if (next < 0) return false;
        state = next;
    }
    return state == 2 || state == 4 || state == 7;
}

enum class Expect { ok, bad_form, out_of_range };

// A free-form integer as glibc reads it.
inline Expect reference_integer(std::string_view token, std::int32_t& value) {
    if (!has_form(token, Form::integer)) return Expect::bad_form;
    const std::string text(token);
    errno = 0;
    const long long wide = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || wide < INT32_MIN || wide > INT32_MAX) return Expect::out_of_range;
    value = static_cast<std::int32_t>(wide);
    return Expect::ok;
}

// `text` (a valid number) with D for E, through glibc's correctly rounded strtof.
inline Expect reference_strtof(std::string text, float& value) {
    for (char& c : text) {
        if (c == 'D' || c == 'd') c = 'e';
    }
    errno = 0;
    const float parsed = std::strtof(text.c_str(), nullptr);
    if (errno == ERANGE && std::isinf(parsed)) return Expect::out_of_range;
    value = parsed;
    return Expect::ok;
}

inline Expect reference_free_real(std::string_view token, float& value) {
    if (!has_form(token, Form::free_real)) return Expect::bad_form;
    return reference_strtof(std::string(token), value);
}

// A fixed-column field: blanks and tabs dropped, an all-blank field 0, an exponent also as a
// bare sign, and without a point the last `decimals` digits the decimals (the point is put in
// its place in the text, so no arithmetic comes between the digits and strtof).
inline Expect reference_fixed_field(std::string_view field, int decimals, float& value) {
    std::string packed;
    for (char c : field) {
        if (c != ' ' && c != '\t') packed += c;
    }
    if (packed.empty()) {
        value = 0.0f;
        return Expect::ok;
    }
    if (!has_form(packed, Form::fixed_real)) return Expect::bad_form;
    std::size_t mantissa_end = 1;  // past a leading sign, the first character that is no digit or point
    while (mantissa_end < packed.size() &&
           ((packed[mantissa_end] >= '0' && packed[mantissa_end] <= '9') || packed[mantissa_end] == '.')) {
        ++mantissa_end;
    }
    std::string mantissa = packed.substr(0, mantissa_end);
    std::string exponent = packed.substr(mantissa_end);
    if (!exponent.empty() && exponent[0] != '+' && exponent[0] != '-') exponent.erase(0, 1);  // the letter
    if (mantissa.find('.') == std::string::npos) {
        std::string sign;
        if (mantissa[0] == '+' || mantissa[0] == '-') {
            sign = mantissa.substr(0, 1);
            mantissa.erase(0, 1);
        }
        if (mantissa.size() <= static_cast<std::size_t>(decimals)) {
            mantissa.insert(0, static_cast<std::size_t>(decimals) - mantissa.size(), '0');
            mantissa.insert(0, "0");
        }
        mantissa.insert(mantissa.size() - static_cast<std::size_t>(decimals), ".");
        mantissa.insert(0, sign);
    }
    return reference_strtof(mantissa + (exponent.empty() ? "" : "e" + exponent), value);
}

}  // namespace tides_fuzz
