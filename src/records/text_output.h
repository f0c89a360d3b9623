// One output text file, or the console: records are collected in a string and handed to stdio
// in large pieces. A write, flush or close of a file that fails (a full disk, a closed stream) is
// an input failure naming the file, so that a run never reports success over lost output; it is
// reported once, and the output takes nothing more. The console only keeps its failure (lost()),
// since the files are what the run is for: a closed pipe or a full log must not cost them.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tides {

class TextOutput {
public:
    // Creates the file, or empties the one left by an earlier run.
    static TextOutput create(std::string name);
    static TextOutput console();

    TextOutput(TextOutput&& other) noexcept;
    TextOutput& operator=(TextOutput&&) = delete;
    ~TextOutput();

    // The buffer that writers append records to; flushed when it grows large and at close.
    std::string& buffer() { return buffer_; }
    void write(std::string_view records);
    // The buffer, then `records` handed to the file directly: for large pieces.
    void write_through(std::string_view records);
    void maybe_flush() {  // after appending to buffer(): keeps the buffer small
        if (buffer_.size() >= (1u << 16)) flush();
    }
    void flush();   // hands the buffer to the file; an input failure if that fails
    // After a flush: the end of what was written, when the output is a regular file that takes
    // pieces at given places (write_at); -1 for any other kind.
    std::int64_t placed_end();
    // Writes `bytes` at `offset` of a regular file and returns 0, or the error number; it may be
    // called from several threads at once, and the caller reports an error with fail_with.
    // end_at then moves the stream to `end`.
    int write_at(std::int64_t offset, std::string_view bytes) const;
    [[noreturn]] void fail_with(int error);
    void end_at(std::int64_t end);
    void close();   // flush, then close the file (the console stays open)
    bool failed() const { return failed_; }
    // The console's failure line ("standard output: cannot be written: Broken pipe"), or "".
    const std::string& lost() const { return lost_; }
    const std::string& name() const { return name_; }

private:
    TextOutput(std::string name, std::FILE* file, bool owned) : name_(std::move(name)), file_(file), owned_(owned) {}
    void fail();  // with errno; returns only for the console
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
