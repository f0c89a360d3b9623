// The tidal datums the slow way, for the tests only: the tide predicted every 6 minutes through
// the epoch by the plain harmonic sum (a cosine per term, node factors at every instant, or
// each year on its own yearly curve), a high water at every sample above the one before it and not below the
// one after it (a low water likewise), its time and height the vertex of the parabola through
// the three samples, and the datums gathered from those by the same definitions, written again
// here. Relies on the prediction library's harmonic sum alone.
#pragma once

#include <cstddef>
#include <vector>

#include "predict/datums.h"

namespace tides_test {

std::vector<tides::predict::Datums> brute_force_datums(const tides::predict::TideModel& model,
                                                       tides::predict::NodalConvention nodal,
                                                       const tides::predict::DatumEpoch& epoch, std::size_t npos,
                                                       const double* amp, const double* pha);

}  // namespace tides_test
