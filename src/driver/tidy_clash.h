// Tidy outputs that would destroy what the run reads or writes: before any file is opened, the
// files named by --csv and --netcdf are compared with the three inputs, the three fixed outputs,
// standard output and standard error, and with each other, by device and inode (through links);
// a name that does not exist yet is compared by its directory's device and inode and its last
// component, so that "out.csv" and "./out.csv" are one file too. Relies on stat(2) only.
#pragma once

#include <optional>
#include <string>

#include "tidy/tidy_outputs.h"

namespace tides {

// The refusal line, for instance "out.csv (--csv): is the same file as tides.in; no file was read or
// written"; nothing when every tidy output is a file of its own. A character device (/dev/null,
// a terminal) clashes with nothing.
std::optional<std::string> find_tidy_clash(const TidyRequest& request);

}  // namespace tides
