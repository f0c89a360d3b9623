// Outputs that would destroy what the run reads or writes: before any output is opened, the
// fixed outputs and the tidy ones (--csv, --netcdf) are compared with the three inputs and with
// the outputs before them, by device and inode (through links), so that a link from tides.out
// to coastdata.tdb, a tides.dia hard-linked to tides.out, or a --csv naming tides.in is refused
// before a byte of either is lost. Standard output and standard error are compared with every
// input and output too (`tides_coastdata > tides.dia`, `>> tides.in`), and a name that does not
// exist yet by its directory and its last component, so that "out.csv" and "./out.csv" are one
// file. tides_predict holds its own files to the same check (find_alias). Relies on stat(2) only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tidy/tidy_outputs.h"

namespace tides {

// The refusal line when an output is the same file as an input or as an earlier output, for
// instance "tides.out: is the same file as coastdata.tdb; no file was read or written" or
// "out.csv (--csv): is the same file as tides.in; no file was read or written", or
// "tides.dia: is the same file as standard output; no file was read or written"; nothing when
// every output is a file of its own. A character device (/dev/null, a terminal) may stand for
// several outputs: writing to it destroys nothing that the run reads.
std::optional<std::string> find_output_alias(const TidyRequest& tidy);

// A file that a run reads or writes: its path, and what the refusal line calls it.
struct RunFile {
    std::string path, name;
};

// The same check for any executable's files, in the order given: each output against the
// inputs, the outputs before it and standard output and error, then standard output and error
// against the inputs. An output path "-" is standard output itself.
std::optional<std::string> find_alias(const std::vector<RunFile>& inputs, const std::vector<RunFile>& outputs);

}  // namespace tides
