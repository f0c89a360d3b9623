// The limit on a position's distance from the mesh past which the tidy outputs and the
// predictions leave its values blank (the flags and the distance itself stay). The constants of
// a position outside the mesh are its nearest element's harmonics extrapolated by linear
// weights, which grow without bound with the distance: a few kilometres beyond the coastline of
// a coastal mesh (a harbour the mesh does not resolve, a point just on land) the values are
// still a fair guess, tens of kilometres out they are no tide at all (a list 360 degrees off
// gives amplitudes of hundreds of metres). The default keeps the first and blanks the second.
#pragma once

#include <cmath>
#include <optional>
#include <string_view>

namespace tides {

inline constexpr double default_max_distance_km = 10.0;

// "10", "2.5", "0", "1e3", "inf": a distance in km, zero or more, or infinite (nothing left
// blank); nullopt for a negative value, NaN, or text that is not a number.
std::optional<double> parse_max_distance(std::string_view text);

// Whether values at `distance_km` from the mesh are left blank under `limit`: they lie farther
// than it. An unknown (NaN) distance is beyond every finite limit; an infinite limit blanks
// nothing.
inline bool beyond_limit(double distance_km, double limit) { return !std::isinf(limit) && !(distance_km <= limit); }

}  // namespace tides
