// The tool's only arguments: -h (or --help) and --version. A run takes no argument at all, so
// anything else on the command line is refused before a file is opened: a mistyped option must
// never replace the outputs of an earlier run. Both executables call this first thing in main.
#pragma once

#include <optional>

namespace tides {

// With no argument, returns nothing and the run goes on. Otherwise handles the arguments and
// returns the exit status: 0 after printing the usage text (-h, --help) or the version line
// (--version) on standard output, 2 after refusing any other argument with a line naming it and
// the usage text on standard error, 1 when standard output cannot be written.
std::optional<int> handle_command_line(int argc, const char* const* argv);

}  // namespace tides
