// The sequential reader of tides.out: its tables read record by record, so that a file in any
// layout the tables can be read from is taken (one the parallel reader of fixed_layout.h
// cannot take, too), and a file that does not have the layout of the run's outputs, or does
// not belong with the other files of the run, is refused with one line naming the file and,
// where one applies, the line.
#pragma once

#include <string>
#include <vector>

#include "predict_tool/command_line.h"
#include "predict_tool/database_constituents.h"
#include "predict_tool/position_table.h"
#include "predict_tool/table_lines.h"

namespace tides::predict_tool {

// Reads tides.out, checking its tables against the database's constituents; keeps only the
// constituents with keep[k] set and the positions in `chosen` (all when empty); notes in
// `unshown`, when given, the fields not shown as numbers (of kept constituents, and the
// coordinates of the first table).
PositionTable read_results(const std::string& path, const std::vector<DatabaseConstituent>& database,
                           const std::vector<bool>& keep, const std::vector<PositionRange>& chosen,
                           UnshownFields* unshown = nullptr);

// "--positions: position n is not in tides.out, which has total" for the first chosen
// position beyond `total`, if any.
void refuse_positions_beyond(const std::vector<PositionRange>& chosen, std::size_t total, const std::string& path);

}  // namespace tides::predict_tool
