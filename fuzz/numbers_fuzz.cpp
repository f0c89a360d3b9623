// Number parsing against exact references: the input's first byte gives the implied decimals
// of a fixed-column field (0 to 15), the rest is the token. parse_free_integer,
// parse_free_real and parse_fixed_field must accept exactly the forms the state machine of
// fuzz_support.h accepts, give the very value (bit for bit, signed zeros included) that
// strtoll and strtof give, and call out of range exactly what strtof rounds to infinity.
#include <cstdint>

#include "fuzz_support.h"
#include "parse/number_parse.h"

namespace {

using tides::ParseStatus;
using tides_fuzz::Expect;

// Puts one token through three number parsers in turn, each beside its own reference conversion.
// Every parser is judged in two steps: agrees demands the same verdict, pairing the two enums case
// by case, and then the values are compared, which counts only if the parser reported ok. named
// and shown serve the text of a failed check, which aborts the run.
bool agrees(ParseStatus status, Expect expect) {
    return (status == ParseStatus::ok && expect == Expect::ok) ||
           (status == ParseStatus::bad_form && expect == Expect::bad_form) ||
           (status == ParseStatus::out_of_range && expect == Expect::out_of_range);
}

const char* named(ParseStatus status) {
    return status == ParseStatus::ok ? "ok" : status == ParseStatus::bad_form ? "bad form" : "out of range";
}

// Bytes outside printable ASCII become hex escapes: a tab shows as \x09, and a zero byte cannot
// cut the message short where fail prints it as a C string. Only the first 200 bytes of the token
// are shown.
std::string shown(std::string_view token) {
    std::string text = "\"";
    for (unsigned char c : token.substr(0, 200)) {
        if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            // Room for the backslash, the x, two digits and the terminator; c is unsigned, so two
            // digits are enough.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            text += hex;
        }
    }
    return text + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A single byte is still a test, with an empty token: the references call it bad form as a
    // free number but 0 as a fixed field.
    if (size == 0) return 0;
    const int decimals = data[0] % 16;
    const std::string_view token(reinterpret_cast<const char*>(data + 1), size - 1);

    std::int32_t integer = 0, expected_integer = 0;
    const ParseStatus integer_status = tides::parse_free_integer(token, integer);
    const Expect integer_expect = tides_fuzz::reference_integer(token, expected_integer);
    tides_fuzz::check(agrees(integer_status, integer_expect),
                      "parse_free_integer(" + shown(token) + ") is " + named(integer_status));
    tides_fuzz::check(integer_status != ParseStatus::ok || integer == expected_integer,
                      "parse_free_integer(" + shown(token) + ") = " + std::to_string(integer) + ", not " +
                          std::to_string(expected_integer));

    float real = 0.0f, expected_real = 0.0f;
    const ParseStatus real_status = tides::parse_free_real(token, real);
    // Only overflow is out of range here: "-1e-60" is too small for a float, yet the reference
    // accepts it as -0.0, sign included.
    const Expect real_expect = tides_fuzz::reference_free_real(token, expected_real);
    tides_fuzz::check(agrees(real_status, real_expect),
                      "parse_free_real(" + shown(token) + ") is " + named(real_status));
    char values[96];
    // %a writes the exact value in hexadecimal, so a difference in the last bit is visible.
    std::snprintf(values, sizeof values, " = %a, not %a", static_cast<double>(real),
                  static_cast<double>(expected_real));
    tides_fuzz::check(real_status != ParseStatus::ok || tides_fuzz::same_float(real, expected_real),
                      "parse_free_real(" + shown(token) + ")" + values);

    float fixed = 0.0f, expected_fixed = 0.0f;
    const ParseStatus fixed_status = tides::parse_fixed_field(token, decimals, fixed);
    // Without a point the decimals are counted from the right: "123" with 5 decimals is converted
    // as 0.00123.
    const Expect fixed_expect = tides_fuzz::reference_fixed_field(token, decimals, expected_fixed);
    tides_fuzz::check(agrees(fixed_status, fixed_expect), "parse_fixed_field(" + shown(token) + ", " +
                                                              std::to_string(decimals) + ") is " + named(fixed_status));
    std::snprintf(values, sizeof values, " = %a, not %a", static_cast<double>(fixed),
                  static_cast<double>(expected_fixed));
    tides_fuzz::check(fixed_status != ParseStatus::ok || tides_fuzz::same_float(fixed, expected_fixed),
                      "parse_fixed_field(" + shown(token) + ", " + std::to_string(decimals) + ")" + values);
    return 0;
}
