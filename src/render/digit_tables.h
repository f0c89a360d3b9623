// Tables of digit characters for the fixed-width renderers, each entry the bytes of a word as
// they lie in memory (little-endian): the four columns before the point of a field such as
// F8.3 or F11.6, right-justified with the sign, and a point with three digits. A piece of a
// field is then one look-up in place of divisions and digit arithmetic.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tides::render {

// The whole parts 0 to 9999 of positive values, right-justified in four columns with blanks
// before them, then the whole parts 0 to 999 of negative ones with their minus sign
// (four_integer_columns[10000 + w]); 44 KB, of which values below 360 use the first 1.4.
inline constexpr std::size_t negative_integer_columns = 10000;
extern const std::array<std::uint32_t, 11000> four_integer_columns;

// ".000" to ".999": decimals, and shifted by a byte any three digits.
extern const std::array<std::uint32_t, 1000> point_and_three_digits;

}  // namespace tides::render
