// Buffered line reading over stdio with its own buffer, or over text in memory, so that a record
// is found with memchr and handed out without copying.
#include "records/record_input.h"

#include <sys/stat.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <new>

#include "records/file_failure.h"
#include "records/interruption.h"

namespace tides {

namespace {
constexpr std::size_t initial_buffer = 1 << 20;
}

RecordInput::RecordInput(std::string name, std::string_view text, std::int64_t lines_before)
    : name_(std::move(name)), data_(text.data()), end_(text.size()), at_eof_(true), line_(lines_before) {}

void RecordInput::open(std::string name) {
    close();
    name_ = std::move(name);
    file_ = std::fopen(name_.c_str(), "rb");
    if (file_ == nullptr) {
        fail_file(name_, 0, std::string("cannot be opened for reading: ") + std::strerror(errno));
    }
    struct stat status;
    file_size_ = ::fstat(fileno(file_), &status) == 0 && S_ISREG(status.st_mode) ? status.st_size : -1;
    if (!buffer_) {
        buffer_.reset(static_cast<char*>(std::malloc(initial_buffer)));
        if (!buffer_) throw std::bad_alloc();
        capacity_ = initial_buffer;
    }
    next_read_ = SIZE_MAX;
    data_ = buffer_.get();
    begin_ = end_ = 0;
    dropped_ = 0;
    at_eof_ = false;
    line_ = 0;
    // A byte-order mark that an editor put at the very start is no part of the first record.
    fill();
    if (end_ >= 3 && std::memcmp(data_, "\xEF\xBB\xBF", 3) == 0) begin_ = 3;
}

void RecordInput::open_at(std::string name, std::int64_t offset, std::int64_t lines_before, std::size_t first_read) {
    close();
    name_ = std::move(name);
    file_ = std::fopen(name_.c_str(), "rb");
    if (file_ == nullptr) {
        fail_file(name_, 0, std::string("cannot be opened for reading: ") + std::strerror(errno));
    }
    if (offset > 0 && ::fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) {
        fail_file(name_, lines_before + 1, std::string("cannot be read: ") + std::strerror(errno));
    }
    // Reads from here on go straight into this buffer, not through the stream's own.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    struct stat status;
    file_size_ = ::fstat(fileno(file_), &status) == 0 && S_ISREG(status.st_mode) ? status.st_size : -1;
    const std::size_t wanted = std::max<std::size_t>(first_read, 1);
    if (!buffer_ || capacity_ < wanted) {
        char* grown = static_cast<char*>(std::realloc(buffer_.get(), wanted));
        if (grown == nullptr) throw std::bad_alloc();
        (void)buffer_.release();
        buffer_.reset(grown);
        capacity_ = wanted;
    }
    next_read_ = wanted;
    data_ = buffer_.get();
    begin_ = end_ = 0;
    dropped_ = offset;
    at_eof_ = false;
    line_ = lines_before;
}

void RecordInput::close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

bool RecordInput::fill() {
    if (at_eof_ || file_ == nullptr) return false;
    stop_if_interrupted();
    char* const bytes = buffer_.get();
    if (begin_ > 0) {
        std::memmove(bytes, bytes + begin_, end_ - begin_);
        end_ -= begin_;
        dropped_ += static_cast<std::int64_t>(begin_);
        begin_ = 0;
    }
    if (end_ == capacity_) grow();
    // After open_at, the reads start at the size asked and double, so that a read of a few
    // records in a large file costs a few records.
    const std::size_t want = std::min(capacity_ - end_, next_read_);
    if (next_read_ < capacity_) next_read_ *= 2;
    std::size_t got = std::fread(buffer_.get() + end_, 1, want, file_);
    if (got == 0) {
        if (std::ferror(file_)) {
            fail_file(name_, line_ + 1, std::string("cannot be read: ") + std::strerror(errno));
        }
        at_eof_ = true;
        return false;
    }
    end_ += got;
    return true;
}

void RecordInput::grow() {
    std::size_t wanted = capacity_ + capacity_ / 2;
    if (file_size_ >= 0) {
        // The rest of the file, and a little room to meet its end (or what was appended since).
        const std::int64_t left = file_size_ - dropped_ - static_cast<std::int64_t>(end_);
        constexpr std::size_t room = 1 << 16;
        if (left >= 0 && static_cast<std::size_t>(left) < wanted - end_ - room) wanted = end_ + static_cast<std::size_t>(left) + room;
    }
    char* grown = static_cast<char*>(std::realloc(buffer_.get(), wanted));
    if (grown == nullptr) throw std::bad_alloc();
    (void)buffer_.release();
    buffer_.reset(grown);
    capacity_ = wanted;
    data_ = grown;
}

bool RecordInput::next(std::string_view& record) {
    std::size_t scanned = begin_;
    for (;;) {
        const char* start = data_ + begin_;
        const void* newline = scanned < end_ ? std::memchr(data_ + scanned, '\n', end_ - scanned) : nullptr;
        if (newline != nullptr) {
            std::size_t length = static_cast<const char*>(newline) - start;
            begin_ += length + 1;
            if (length > 0 && start[length - 1] == '\r') --length;
            record = std::string_view(start, length);
            ++line_;
            return true;
        }
        std::size_t pending = end_ - begin_;
        if (!fill()) {
            if (pending == 0) return false;
            // The last record has no line end.
            start = data_ + begin_;
            std::size_t length = pending;
            begin_ = end_;
            if (start[length - 1] == '\r') --length;
            record = std::string_view(start, length);
            ++line_;
            return true;
        }
        scanned = begin_ + pending;  // fill() moved the unread bytes to the front
    }
}

std::int64_t RecordInput::peek(std::int64_t count, std::string_view& text) {
    std::int64_t found = 0;
    std::size_t scanned = 0;  // bytes after begin_ already looked at, whole records only
    for (;;) {
        while (found < count) {
            const std::size_t from = begin_ + scanned;
            const void* newline = from < end_ ? std::memchr(data_ + from, '\n', end_ - from) : nullptr;
            if (newline == nullptr) break;
            scanned = static_cast<std::size_t>(static_cast<const char*>(newline) - (data_ + begin_)) + 1;
            ++found;
        }
        if (found == count) break;
        if (!fill()) {
            if (begin_ + scanned < end_) {  // the last record has no line end
                scanned = end_ - begin_;
                ++found;
            }
            break;
        }
    }
    text = std::string_view(data_ + begin_, scanned);
    return found;
}

void RecordInput::consume(std::int64_t count, std::size_t bytes) {
    begin_ += bytes;
    line_ += count;
}

std::int64_t RecordInput::skip(std::int64_t count) {
    std::int64_t passed = 0;
    std::string_view record;
    while (passed < count && next(record)) ++passed;
    return passed;
}

}  // namespace tides
