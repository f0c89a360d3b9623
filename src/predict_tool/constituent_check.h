// The database's constituents matched with the prediction table: each must be in the table
// and be what its name says (predict::turns_at_its_speed); one that is not in the table is
// refused, or with --skip-unknown left out with a warning on standard error.
#pragma once

#include <vector>

#include "predict/constituents.h"
#include "predict_tool/database_constituents.h"

namespace tides::predict_tool {

// The table entries of the database's constituents, in order; keep[k] false for one left out.
std::vector<const predict::Constituent*> predicted_constituents(const std::vector<DatabaseConstituent>& db,
                                                                bool skip_unknown, std::vector<bool>& keep);

}  // namespace tides::predict_tool
