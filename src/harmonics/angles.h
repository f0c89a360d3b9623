// The angle conversions of the tool, both with the 32-bit pi and the product before the quotient:
// phases are read in degrees, used in radians, and written in degrees again.
#pragma once

namespace tides {

inline constexpr float pi = 3.1415927f;

inline float degrees_to_radians(float degrees) { return (pi * degrees) / 180.0f; }

}  // namespace tides
