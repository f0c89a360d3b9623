// The results file tides.out: a fixed six-record header written before any input is read, and
// after the last position one table per constituent: a four-record heading with the name, then
// one 99-column data line per position (position, then amplitude and phase of the elevation,
// the east velocity and the north velocity).
#pragma once

#include "harmonics/result_table.h"
#include "input/constituent_database.h"
#include "input/point_list.h"
#include "records/text_output.h"

namespace tides {

void write_results_header(TextOutput& tides_out);

// Tables for constituents 1 .. nhc (none when nhc is below 1).
void write_constituent_tables(TextOutput& tides_out, const PointList& points, const ConstituentTable& constituents,
                              const ResultTable& results);

}  // namespace tides
