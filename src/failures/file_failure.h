// The one way a file of the run fails: an exception carrying the complete diagnostic line, for
// an input that cannot be read as it must ("tides.in:7: expected a real number (latitude of
// position 5), found \"4x\""), for a value given that cannot be used ("--positions: position 9
// is not in tides.out, which has 8") and for an output that cannot take what is written
// ("tides.dia: cannot be written: No space left on device"). Each tool's driver catches it,
// writes the line to standard error and ends the run with exit status 1.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tides {

struct FileFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "file:line: message", or "file: message" when no line applies (line 0).
[[noreturn]] void fail_file(std::string_view file, std::int64_t line, std::string_view message);

// Quotes a found text for a diagnostic, shortened when very long.
std::string quoted(std::string_view found);

}  // namespace tides
