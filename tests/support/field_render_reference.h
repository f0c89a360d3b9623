// The reference renderings of Iw, Fw.d, Ew.d and Aw that the fast renderers of
// render/field_render.h are checked against. Each goes through std::to_chars with a precision,
// which gives the exact binary value of the float rounded to nearest with ties to even, and
// builds the field in a std::string: slow, but short enough to be checked by eye.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tides_reference {

void render_integer(std::string& out, std::int32_t value, int width);
void render_fixed(std::string& out, float value, int width, int decimals);
void render_exponent(std::string& out, float value, int width, int digits);
void render_text(std::string& out, std::string_view text, int width);

}  // namespace tides_reference
