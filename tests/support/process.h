// Runs a built executable as a child process under conditions a shell line cannot set up
// portably: standard output captured, closed, sent to a given path or to a pipe nobody reads, a user who is not root,
// a cap on file sizes (writes past it fail with "File too large" instead of killing the child),
// a cap on address space, and a deadline after which the child is killed, so that a run that
// hangs fails its test instead of stopping the suite. Also a FIFO whose writer is a child that
// writes a given content once and exits. POSIX only (fork, exec, poll, wait4).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tides_test {

// broken_pipe: a pipe whose reading end is closed before the child starts, with SIGPIPE at its
// default action in the child, as after `tool | head -c 0`.
enum class StdoutMode { capture, closed, to_path, broken_pipe };

struct ProcessOptions {
    std::string binary;
    std::vector<std::string> args;
    std::filesystem::path dir;  // working directory of the child
    StdoutMode stdout_mode = StdoutMode::capture;
    std::string stdout_path;                // with to_path: opened for writing (created, emptied)
    bool stdout_append = false;             // with to_path: appended to instead of emptied
    bool as_nobody = false;                 // drop to the user and group nobody before exec
    std::int64_t file_size_limit = -1;      // RLIMIT_FSIZE in bytes; -1 for none
    std::int64_t address_space_limit = -1;  // RLIMIT_AS in bytes; ignored under AddressSanitizer
    int deadline_seconds = 60;
};

struct ProcessResult {
    int status = -1;  // exit status; -1 when killed by a signal or at the deadline
    bool timed_out = false;
    std::string out;      // standard output, when captured
    std::string err;      // standard error, always captured
    long max_rss_kb = 0;  // peak resident memory of the child
};

ProcessResult run_process(const ProcessOptions& options);

// Whether run_process can run `binary` as nobody here: only a root test run can switch users, and
// nobody must be able to reach the binary.
bool can_run_as_nobody(const std::string& binary);

// A FIFO at `path` and a child that opens it for writing (waiting for a reader), writes
// `content`, closes it and exits. The writer is killed and reaped when this is destroyed.
class FifoWriter {
public:
    FifoWriter(const std::filesystem::path& path, const std::string& content);
    ~FifoWriter();
    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;

private:
    pid_t writer_ = -1;
};

}  // namespace tides_test
