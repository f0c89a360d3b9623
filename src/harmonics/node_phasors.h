// Interpolation from phasors computed once per node, for the fast design. A node row holds the
// (amplitude, phase in degrees) pairs of a node block as read (elevation, east and north
// velocity pairs of every constituent); it is turned in place into (real, imaginary) pairs by
// the same conversion and node_phasor that the plain interpolation applies to every slot it
// loads, so each entry below has the bits of the plain interpolation of the same position.
#pragma once

#include <cstddef>
#include <cstdint>

#include "harmonics/interpolate.h"

namespace tides {

// Turns `pairs` (amplitude, degrees) pairs at `values` into phasors, in place.
void rows_to_phasors(float* values, std::size_t pairs, int threads);

// The entry of constituent k (from 1) of a position whose element slots 1, 2, 3 hold the nodes
// of rows s1, s2, s3 (rows of phasors, nhc constituents), with the position's weights.
ResultEntry interpolate_entry(const float* s1, const float* s2, const float* s3, std::int32_t nhc, std::int32_t k,
                              const Weights& w);

}  // namespace tides
