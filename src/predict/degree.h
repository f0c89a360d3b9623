// One degree in radians, the one conversion factor of the prediction's angles, which are kept
// in degrees as the tables give them and turned into radians only for a sine or a cosine.
#pragma once

#include <numbers>

namespace tides::predict {

inline constexpr double degree = std::numbers::pi / 180.0;

}  // namespace tides::predict
