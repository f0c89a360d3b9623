// Renderings of single values in fixed-width fields: Iw, Fw.d, Ew.d and Aw. Each is exact: the
// decimal digits come from the exact binary value of the 32-bit float, rounded to nearest with
// ties to even (std::to_chars with a precision). A rendering wider than its field gives the
// field filled with asterisks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tides {

void render_integer(std::string& out, std::int32_t value, int width);
void render_fixed(std::string& out, float value, int width, int decimals);
void render_exponent(std::string& out, float value, int width, int digits);
void render_text(std::string& out, std::string_view text, int width);

// The same renderings into a buffer with room for `width` characters; each writes exactly
// `width` characters and returns the end.
char* render_integer(char* out, std::int32_t value, int width);
char* render_fixed(char* out, float value, int width, int decimals);
char* render_exponent(char* out, float value, int width, int digits);

}  // namespace tides
