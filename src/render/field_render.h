// Renderings of single values in fixed-width fields: Iw, Fw.d, Ew.d and Aw. Each is exact: the
// decimal digits come from the exact binary value of the 32-bit float, rounded to nearest with
// ties to even. A rendering wider than its field gives the field filled with asterisks.
// The char* forms write exactly `width` characters at `out` and return out + width; they do not
// allocate. The std::string forms append the same characters. Widths, decimals and digits are
// counts: 0 or more (a width of 0 writes nothing).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tides {

char* render_integer(char* out, std::int32_t value, int width);
char* render_fixed(char* out, float value, int width, int decimals);
char* render_exponent(char* out, float value, int width, int digits);
char* render_text(char* out, std::string_view text, int width);

void render_integer(std::string& out, std::int32_t value, int width);
void render_fixed(std::string& out, float value, int width, int decimals);
void render_exponent(std::string& out, float value, int width, int digits);
void render_text(std::string& out, std::string_view text, int width);

}  // namespace tides
