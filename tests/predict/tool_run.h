// Running the two executables in a scratch directory for the tests of tides_predict: a case
// directory with given files, a run by the shell with standard output and standard error
// captured, and small file helpers. Relies on POSIX system().
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tides_test {

struct RunResult {
    int status = -1;
    std::string out, err;
};

// A fresh, empty directory under the build's scratch area, named for the test.
std::filesystem::path scratch_dir(const std::string& name);

// Runs `command` (a shell line) in `dir`.
RunResult run_in(const std::filesystem::path& dir, const std::string& command);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& text);

// The rows of a CSV file after its header, split at commas (empty fields kept).
std::vector<std::vector<std::string>> csv_rows(const std::filesystem::path& path);

// The unit-square mesh of two triangles, one position inside it at (0.25, 0.25), and a
// database giving every node the same constants: the names and speeds (degrees per hour)
// given, elevation amplitudes and phases as given, east velocity 0.1 m/s at phase 0 and
// north 0.1 at 90 for every constituent. The header's nodal factors and equilibrium arguments
// are `nfact` and `eqarg` (1 and 0 when empty).
struct CaseConstituent {
    std::string name;
    double speed, amplitude, phase, nfact = 1.0, eqarg = 0.0;
};
void write_uniform_case(const std::filesystem::path& dir, const std::vector<CaseConstituent>& constituents);

// The database's constituent line, in its fixed columns.
std::string constituent_line(double freq, double nfact, double eqarg, const std::string& name);

}  // namespace tides_test
