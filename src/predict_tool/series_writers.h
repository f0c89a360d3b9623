// The two outputs of tides_predict for one batch of positions: the series (every chosen
// position at every instant) and the high and low waters of the elevation. The work is shared
// out in units over the cores and the units' texts are written in order
// (parallel/ordered_loop.h), so the bytes never depend on the number of threads or batches.
// The node factors follow the convention given (predict/yearly_nodal.h); elevations are given
// above the table's datum_level where it has one (an unknown level leaves them empty).
#pragma once

#include "output/text_output.h"
#include "predict/tide_model.h"
#include "predict/yearly_nodal.h"
#include "predict_tool/instants.h"
#include "predict_tool/position_table.h"

namespace tides::predict_tool {

void write_series(const predict::TideModel& model, predict::NodalConvention nodal, const PositionTable& table,
                  const Instants& instants, TextOutput& out, int threads);

void write_extremes(const predict::TideModel& model, predict::NodalConvention nodal, const PositionTable& table,
                    double start, double end, TextOutput& out, int threads);

}  // namespace tides::predict_tool
