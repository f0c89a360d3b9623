// A slow reference for reading reals, for tests and fuzzing: the nearest 32-bit float (ties to
// even) to a decimal number, found with exact big-integer arithmetic, sharing no code with the
// parsers. It relies on nothing but the standard library and allocates freely.
#pragma once

#include <cstdint>
#include <string_view>

namespace tides_test {

struct ExactFloat {
    bool out_of_range = false;  // the value rounds beyond the largest finite float
    float value = 0.0f;         // otherwise; a zero of the value's sign on underflow
};

// (negative ? -1 : 1) x digits x 10^exponent, for a digit string of any length (empty is 0).
ExactFloat exact_float(bool negative, std::string_view digits, std::int64_t exponent);

// A well-formed real as the parsers take it: optional sign, digits with at most one point, an
// optional exponent (E, e, D or d and an optionally signed integer, or only a signed integer);
// blanks anywhere are ignored. Without a point the last `implied_decimals` digits are decimals.
ExactFloat exact_float_of_text(std::string_view text, int implied_decimals = 0);

// -1, 0 or 1 as mantissa x 2^binary_exponent is below, equal to or above 10^q.
int compare_with_power_of_ten(std::uint64_t mantissa, int binary_exponent, int q);

}  // namespace tides_test
