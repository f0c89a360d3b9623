// One output text file, or the console, written from its start in one way: records are
// appended. Small pieces are collected and handed to stdio in large ones; a large piece goes to
// stdio at once, after what was collected. A write, flush or close that fails (a full disk, a
// closed stream) is a FileFailure naming the output, so that a run never reports success over
// lost output; it is reported once, and the output takes nothing more. The console only keeps its failure
// (lost()), since the files are what the run is for: a closed pipe must not cost them. An output
// is only ever appended to, so at every instant it holds a prefix of what the run writes.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tides {

class TextOutput {
public:
    // Creates the file, or replaces the one left by an earlier run by an empty one
    // (output/replace_output.h).
    static TextOutput create(std::string name);
    // The file open for writing on `fd`, which it takes, named `name` in its failures.
    static TextOutput adopt(std::string name, int fd);
    static TextOutput console();
    // Standard output as an output of its own: a failure is a FileFailure, as for a file.
    static TextOutput standard_output();

    TextOutput(TextOutput&& other) noexcept;
    TextOutput& operator=(TextOutput&&) = delete;
    ~TextOutput();

    // Appends records, each ended by '\n'.
    void append(std::string_view records);
    void flush();                        // hands what was collected to the file now
    void close();                        // flush, then close the file (the console stays open)
    void discard() { buffer_.clear(); }  // drops what was collected: a stopped run writes no more
    bool failed() const { return failed_; }
    // The console's failure line ("standard output: cannot be written: Broken pipe"), or "".
    const std::string& lost() const { return lost_; }
    const std::string& name() const { return name_; }
    // Whether the output is a regular file (not a device, a pipe or a FIFO, whose writes may block).
    bool is_regular_file() const;

private:
    static constexpr std::size_t large_piece = std::size_t{1} << 16;

    TextOutput(std::string name, std::FILE* file, bool owned) : name_(std::move(name)), file_(file), owned_(owned) {}
    void write_through(std::string_view records);  // what was collected, then `records`
    [[noreturn]] void fail_with(int error);
    void fail();  // with errno; returns only for the console, which keeps its failure
    std::string failure_line(int error) const;

    std::string name_;
    std::FILE* file_;
    bool owned_;
    bool failed_ = false;
    bool keeps_going_ = false;  // the console: a failure is kept, not thrown
    std::string lost_;
    std::string buffer_;
};

}  // namespace tides
