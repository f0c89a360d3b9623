// Outputs that would destroy what the run reads or writes: before any output is opened, the
// files that exist under the three input and three output names are compared by device and
// inode (through links), so that a link from tides.out to coastdata.tdb, or a tides.dia
// hard-linked to tides.out, is refused before a byte of either is lost. Relies on stat(2) only.
#pragma once

#include <optional>
#include <string>

namespace tides {

// The refusal line when an output is the same file as an input or as an earlier output, for
// instance "tides.out: is the same file as coastdata.tdb; no file was read or written"; nothing
// when every output is a file of its own. A character device (/dev/null, a terminal) may stand
// for several outputs: writing to it destroys nothing that the run reads.
std::optional<std::string> find_output_alias();

}  // namespace tides
