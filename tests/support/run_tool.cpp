// Runs the built binary through the shell with its working directory set and its streams
// captured in files of the scratch directory's parent.
#include "support/run_tool.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace tides_test {

namespace fs = std::filesystem;

// Each ScratchDir owns a randomly named base directory and hands out its work subdirectory as the
// place where input files are written and the binary runs. run_tool builds one shell command from
// quoted words and sends both streams to files beside work, so a run that lists or reads its own
// directory does not meet them. The captured text is read back through read_file, which throws
// when a file cannot be opened.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream content;
    // An empty file sets failbit on content, as nothing is inserted, but str() still returns "".
    content << in.rdbuf();
    return content.str();
}

ScratchDir::ScratchDir() {
    std::random_device seed;
    fs::path base = fs::temp_directory_path() / ("tides_test_" + std::to_string(seed()) + std::to_string(seed()));
    fs::create_directories(base / "work");
    path_ = base / "work";
}

ScratchDir::~ScratchDir() {
    // Removing the parent of work also takes the captured streams; the error_code overload keeps a
    // failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_.parent_path(), ignored);
}

void ScratchDir::write(const std::string& name, const std::string& content) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out << content;
}

std::string ScratchDir::read(const std::string& name) const { return read_file(path_ / name); }

bool ScratchDir::exists(const std::string& name) const { return fs::exists(path_ / name); }

namespace {

// Quotes an argument for the shell, whatever it holds.
std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            // A single quote cannot be escaped inside single quotes, so the string is closed, an
            // escaped quote added and the string reopened: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

}  // namespace

RunResult run_tool(const ScratchDir& dir, const std::vector<std::string>& args, const std::string& binary) {
    const fs::path out = dir.path().parent_path() / "stdout";
    const fs::path err = dir.path().parent_path() / "stderr";
    // The redirections appended below bind to the binary alone, and && keeps it from running in
    // the wrong directory when cd fails.
    std::string command = "cd " + shell_quoted(dir.path().string()) + " && " + shell_quoted(binary);
    for (const std::string& arg : args) command += " " + shell_quoted(arg);
    command += " </dev/null >" + shell_quoted(out.string()) + " 2>" + shell_quoted(err.string());
    int raw = std::system(command.c_str());
    RunResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = read_file(out);
    result.err = read_file(err);
    return result;
}

}  // namespace tides_test
