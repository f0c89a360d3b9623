// The values of one constituent at one place: an amplitude and a phase for each of the three
// quantities, elevation, east velocity and north velocity, in this order, which is the order of
// a node block's three records in coastdata.tdb and of the columns of a data line in tides.out.
// Readers fill it with phases in degrees as read; the interpolation gives it back with the
// amplitude in m or m/s and the phase in degrees from 0 to 360. Six floats, no padding, so a
// table of them is the row layout of the database index.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tides {

// No initializers, so that a large table of them is not cleared before it is filled; `{}` gives
// zeros.
struct AmplitudePhase {
    float amp;
    float pha;
};

inline constexpr std::size_t quantity_count = 3;
// The names the diagnostics give the quantities, by quantity.
inline constexpr std::array<std::string_view, quantity_count> quantity_names = {"elevation", "east velocity",
                                                                                "north velocity"};

struct Harmonic {
    std::array<AmplitudePhase, quantity_count> quantities;  // elevation, east, north
};
static_assert(sizeof(Harmonic) == 2 * quantity_count * sizeof(float));

}  // namespace tides
