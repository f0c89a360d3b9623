// The tool's arguments: -h (or --help) and --version alone, or the options of a run: --strict,
// --quiet, and the tidy outputs --csv FILE, --netcdf FILE, --max-index X and --max-distance KM. Everything is checked before
// a file is opened, so a mistyped or malformed option never replaces the outputs of an earlier
// run. Both executables call this first thing in main.
#pragma once

#include <optional>

#include "tidy/tidy_outputs.h"

namespace tides {

struct RunOptions {
    bool strict = false;  // end with strict_status when a position drew the outside warning
    bool quiet = false;   // no warning block or element report on the console (tides.dia keeps them)
    TidyRequest tidy;
};

// The exit status of a completed run under --strict in which some position lay outside the mesh.
inline constexpr int strict_status = 3;

// Returns nothing when the run goes on, with `options` filled. Otherwise handles the arguments
// and returns the exit status: 0 after printing the usage text (-h, --help) or the version line
// (--version) on standard output, 2 after refusing an argument with a line naming it and the
// usage text on standard error, 1 when standard output cannot be written.
std::optional<int> handle_command_line(int argc, const char* const* argv, RunOptions& options);

}  // namespace tides
