// End-to-end support: a scratch directory with input files, a run of the built tool in it,
// and what the run left (exit status, standard output, standard error, output files).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tides_test {

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;  // the file's bytes
    bool exists(const std::string& name) const;

private:
    std::filesystem::path path_;
};

struct RunResult {
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// The two executables: the tool and the reference design.
inline const std::string tool_binaries[] = {TIDES_BINARY, TIDES_REFERENCE_BINARY};

// Runs `binary` (the tool unless said) with `dir` as the working directory and `args` as its
// arguments.
RunResult run_tool(const ScratchDir& dir, const std::vector<std::string>& args = {},
                   const std::string& binary = TIDES_BINARY);

std::string read_file(const std::filesystem::path& path);

}  // namespace tides_test
