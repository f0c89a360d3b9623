// --check-reference: the nodal factors and equilibrium arguments of coastdata.tdb's header
// against the astronomical arguments at an instant, one line per constituent and a line of the
// largest differences, on standard output; so a reader sees for which instant the database's
// arguments hold, and whether --reference-time fits it.
#pragma once

#include "predict_tool/command_line.h"

namespace tides::predict_tool {

// Writes the comparison; returns the exit status, 0.
int check_reference(const Options& o);

}  // namespace tides::predict_tool
