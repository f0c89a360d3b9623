// Interpolation from phasors computed once per node, for the fast design. A node's values of one
// constituent are the (amplitude, phase in degrees) pairs of its elevation, east and north
// velocity as read; they are turned in place into (real, imaginary) pairs by the same conversion
// and node_phasor that the sequential interpolation applies to every slot it loads, so each entry
// below has the bits of the sequential interpolation of the same position.
#pragma once

#include <cstddef>
#include <cstdint>

#include "harmonics/interpolate.h"

namespace tides {

// Turns `pairs` (amplitude, degrees) pairs at `values` into phasors, in place.
void rows_to_phasors(float* values, std::size_t pairs);

// The entry of one constituent at a position whose element slots 1, 2, 3 hold nodes whose
// phasors of that constituent are the six floats at s1, s2, s3, with the position's weights.
ResultEntry interpolate_entry(const float* s1, const float* s2, const float* s3, const Weights& w);

}  // namespace tides
