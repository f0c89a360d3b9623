// Sequential records (lines) of one input text, with the line number of each for diagnostics:
// either a file read in large pieces, or text already in memory (a piece of a file cut at line
// ends, whose line numbers continue from those before it). A record is handed out as a view
// into the buffer, valid until the next call; a carriage return just before the line end is
// dropped, so files written on Windows read the same. The file buffer is kept across
// reopenings, so reading a file anew costs no allocation. A record longer than the buffer grows
// it in steps of half its size, never past what the rest of a regular file can hold, through
// realloc, which neither clears the new bytes nor (for the large blocks the C library maps on
// their own) copies the old ones: a record of n bytes costs at most about 1.5 n bytes of memory,
// about n when it is the last one of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace tides {

class RecordInput {
public:
    RecordInput() = default;
    explicit RecordInput(std::string name) { open(std::move(name)); }
    // Records of `text`, which the caller keeps alive; the first is numbered lines_before + 1.
    RecordInput(std::string name, std::string_view text, std::int64_t lines_before);
    ~RecordInput() { close(); }
    RecordInput(const RecordInput&) = delete;
    RecordInput& operator=(const RecordInput&) = delete;

    // Opens the file at its first record; an input failure when it cannot be opened.
    void open(std::string name);
    // Opens the file at byte `offset`, the start of a record whose line number is lines_before + 1
    // (a place an earlier read of the same file found); `first_read` bytes are read at first.
    void open_at(std::string name, std::int64_t offset, std::int64_t lines_before, std::size_t first_read);
    void close();

    // The next record, or false at the end of the file.
    bool next(std::string_view& record);

    // Passes over up to `count` records without looking at them; returns how many there were.
    std::int64_t skip(std::int64_t count);

    // The next `count` records as one piece of text, line ends included, without consuming them;
    // fewer when the file ends first. Returns how many; the text is valid until the next call.
    // A regular file is read in large pieces on `threads` threads and its line ends are counted
    // on them too; the records found are the same for any number of threads.
    std::int64_t peek(std::int64_t count, std::string_view& text, int threads = 1);
    // Consumes `count` records of `bytes` bytes, as peek gave them.
    void consume(std::int64_t count, std::size_t bytes);

    // Number of the record last handed out (0 before the first).
    std::int64_t line() const { return line_; }
    // Bytes of the input consumed by the records handed out so far.
    std::int64_t offset() const { return dropped_ + static_cast<std::int64_t>(begin_); }
    const std::string& name() const { return name_; }
    // Bytes the file buffer holds room for.
    std::size_t buffer_capacity() const { return capacity_; }

private:
    // Reads more bytes, with room for `room` more when that is more than growing gives; false at
    // the end of the file.
    bool fill(int threads = 1, std::size_t room = 0);
    // More room at the end of the buffer: half its size, or `wanted` bytes in all when more.
    void grow(std::size_t wanted = 0);
    std::size_t read_pieces(std::size_t want, int threads);  // fill's reads of a regular file

    struct Release {
        void operator()(char* bytes) const { std::free(bytes); }
    };

    std::string name_;
    std::FILE* file_ = nullptr;
    std::unique_ptr<char, Release> buffer_;
    std::size_t capacity_ = 0;
    std::int64_t file_size_ = -1;  // of a regular file, at its opening; -1 for any other kind
    const char* data_ = nullptr;   // buffer_ for a file, the caller's text otherwise
    std::size_t begin_ = 0;        // first unread byte
    std::size_t end_ = 0;          // one past the last byte available
    std::int64_t dropped_ = 0;     // bytes moved out of the front of the buffer
    bool at_eof_ = false;
    std::int64_t line_ = 0;
    std::size_t next_read_ = SIZE_MAX;  // the most bytes the next fill reads
};

}  // namespace tides
