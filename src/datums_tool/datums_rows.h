// The rows of datums.csv (the columns: datum_table/datums_columns.h): a position's number,
// coordinates as tides.out writes them (or --at, shortest), outside flag and distance from the
// mesh as tides_predict writes them, then its levels
// to four decimals (0.1 mm) as tides_predict writes its values (predict_tool/series_text.h); a
// level that does not exist (MHWS without S2, every level of a position beyond --max-distance or
// with a constant not known) is an empty field.
#pragma once

#include <string>

#include "predict/datums.h"
#include "predict_tool/position_table.h"

namespace tides::datums_tool {

// Appends the row of chosen position i of `table`; `blank` leaves its levels empty.
void append_datums_row(std::string& out, const predict_tool::PositionTable& table, std::size_t i,
                       const predict::Datums& datums, bool blank);

}  // namespace tides::datums_tool
