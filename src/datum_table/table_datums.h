// The datums of many positions over the cores: positions are shared out in units whose datums
// are computed by predict/datums.h, each position giving the same bits alone or in any unit, so
// the result never depends on the number of threads. A position with a constant that is not a
// number (a field tides.out does not show as one, a value the module left missing) has every
// level NaN. A callback hears of every unit done (in
// any order, from any thread), for a progress line.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "predict/datums.h"
#include "predict/tide_model.h"

namespace tides {

// Positions per unit: enough to share the frame of each block of days among them, few enough
// that every thread gets work and a progress line moves.
std::size_t datum_unit_positions(std::size_t npos, int threads);

// out[i] the datums of position i, whose elevation components a, b are npos x model.size().
// `done(n)` is called after each unit of n positions. The library's std::invalid_argument (an
// epoch that ends before it starts, a reference model under the yearly convention) goes
// through.
void table_datums(const predict::TideModel& model, predict::NodalConvention nodal, const predict::DatumEpoch& epoch,
                  std::size_t npos, const double* a, const double* b, int threads, std::vector<predict::Datums>& out,
                  const std::function<void(std::size_t)>& done = {});

}  // namespace tides
