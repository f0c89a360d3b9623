// Parsing of numbers from input text: free-form integer and real values, and the numeric fields
// of fixed-column layouts (blanks ignored, implied decimals). Every real goes straight from its
// exact decimal value, however many digits and whatever exponent, to the nearest 32-bit float
// (ties to even), rounded once and never through a double, which could round twice. No parse
// allocates, and a parse takes time in proportion to the length of its text.
#pragma once

#include <cstdint>
#include <string_view>

#include "parse/parse_status.h"

namespace tides {

// An optional sign and decimal digits.
ParseStatus parse_free_integer(std::string_view token, std::int32_t& value);

// An optional sign, digits with at most one point (at least one digit), and an optional
// exponent: E or D in either case, then an optionally signed integer.
ParseStatus parse_free_real(std::string_view token, float& value);
// The same through the exact conversion alone, without the short-decimal path that
// parse_free_real tries first (number_parse.cpp); both give the same float for every token.
ParseStatus parse_free_real_exact(std::string_view token, float& value);

// A field of a fixed-column layout read as Fw.d or Ew.d: blanks anywhere are ignored and an
// all-blank field reads 0; the exponent may also be a sign directly followed by an integer;
// without a point the last `decimals` digits are the decimals.
ParseStatus parse_fixed_field(std::string_view field, int decimals, float& value);

}  // namespace tides
