// Buffered line reading over stdio with its own buffer, or over text in memory, so that a record
// is found with memchr and handed out without copying. The stream reads unbuffered, straight into
// that buffer, so its position is always where the buffer's bytes end; a read in pieces on
// several threads (pread) sets it there afterwards.
#include "records/record_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <new>

#include <vector>

#include "parallel/parallel_for.h"
#include "failures/file_failure.h"
#include "failures/interruption.h"
#include "records/line_ends.h"

namespace tides {

namespace {
constexpr std::size_t initial_buffer = 1 << 20;
// A read of a regular file is shared out over threads in pieces of this size, when there are two.
constexpr std::size_t read_piece = std::size_t{1} << 20;
}  // namespace

RecordInput::RecordInput(std::string name, std::string_view text, std::int64_t lines_before)
    : name_(std::move(name)), data_(text.data()), end_(text.size()), at_eof_(true), line_(lines_before) {}

void RecordInput::open(std::string name) {
    close();
    name_ = std::move(name);
    file_ = std::fopen(name_.c_str(), "rb");
    if (file_ == nullptr) {
        fail_file(name_, 0, std::string("cannot be opened for reading: ") + std::strerror(errno));
    }
    std::setvbuf(file_, nullptr, _IONBF, 0);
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

bool RecordInput::fill(int threads, std::size_t room) {
    if (at_eof_ || file_ == nullptr) return false;
    stop_if_interrupted();
    char* const bytes = buffer_.get();
    if (begin_ > 0) {
        std::memmove(bytes, bytes + begin_, end_ - begin_);
        end_ -= begin_;
        dropped_ += static_cast<std::int64_t>(begin_);
        begin_ = 0;
    }
    if (end_ == capacity_ || capacity_ - end_ < room) grow(room > SIZE_MAX - end_ ? SIZE_MAX : end_ + room);
    // After open_at, the reads start at the size asked and double, so that a read of a few
    // records in a large file costs a few records.
    const std::size_t want = std::min(capacity_ - end_, next_read_);
    if (next_read_ < capacity_) next_read_ *= 2;
    std::size_t got = 0;
    if (threads > 1 && file_size_ >= 0 && want >= 2 * read_piece) {
        got = read_pieces(want, threads);
    } else {
        got = std::fread(buffer_.get() + end_, 1, want, file_);
        if (got == 0 && std::ferror(file_)) {
            fail_file(name_, line_ + 1, std::string("cannot be read: ") + std::strerror(errno));
        }
    }
    if (got == 0) {
        at_eof_ = true;
        return false;
    }
    end_ += got;
    return true;
}

std::size_t RecordInput::read_pieces(std::size_t want, int threads) {
    const std::int64_t at = dropped_ + static_cast<std::int64_t>(end_);  // where the stream stands
    const std::size_t pieces = (want + read_piece - 1) / read_piece;
    struct Piece {
        std::size_t size, got = 0;
        int error = 0;
    };
    std::vector<Piece> piece(pieces);
    const int descriptor = fileno(file_);
    char* const into = buffer_.get() + end_;
    parallel_for(pieces, threads, [&](std::size_t p) {
        Piece& mine = piece[p];
        const std::size_t from = p * read_piece;
        mine.size = std::min(read_piece, want - from);
        while (mine.got < mine.size) {
            const ::ssize_t n = ::pread(descriptor, into + from + mine.got, mine.size - mine.got,
                                        static_cast<off_t>(at + static_cast<std::int64_t>(from + mine.got)));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) mine.error = errno;
            if (n <= 0) break;
            mine.got += static_cast<std::size_t>(n);
        }
    });
    // The bytes up to the first piece that came short (the file ended there) are what was read.
    std::size_t got = 0;
    for (const Piece& mine : piece) {
        if (mine.error != 0) fail_file(name_, line_ + 1, std::string("cannot be read: ") + std::strerror(mine.error));
        got += mine.got;
        if (mine.got < mine.size) break;
    }
    if (::fseeko(file_, static_cast<off_t>(at + static_cast<std::int64_t>(got)), SEEK_SET) != 0) {
        fail_file(name_, line_ + 1, std::string("cannot be read: ") + std::strerror(errno));
    }
    return got;
}

void RecordInput::grow(std::size_t wanted) {
    wanted = std::max(wanted, capacity_ + capacity_ / 2);
    if (file_size_ >= 0) {
        // The rest of the file, and a little room to meet its end (or what was appended since).
        const std::int64_t left = file_size_ - dropped_ - static_cast<std::int64_t>(end_);
        constexpr std::size_t room = 1 << 16;
        if (left >= 0 && static_cast<std::size_t>(left) < wanted - end_ - room)
            wanted = end_ + static_cast<std::size_t>(left) + room;
    }
    if (wanted <= capacity_) return;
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

std::int64_t RecordInput::peek(std::int64_t count, std::string_view& text, int threads) {
    std::int64_t found = 0;   // line ends in the `counted` bytes after begin_
    std::size_t counted = 0;  // stays valid when fill() moves the unread bytes to the front
    if (count <= 0) {
        text = std::string_view(data_ + begin_, 0);
        return 0;
    }
    for (;;) {
        std::int64_t ends = 0;
        const std::size_t after = after_line_end(std::string_view(data_ + begin_ + counted, end_ - begin_ - counted),
                                                 count - found, threads, ends);
        if (after != std::string_view::npos) {
            text = std::string_view(data_ + begin_, counted + after);
            return count;
        }
        found += ends;
        counted = end_ - begin_;
        // Room in one step for as many bytes as the records still wanted take if they are like
        // those found, so that a long table of a regular file is read in a few large reads.
        std::size_t room = 0;
        if (found > 0 && file_size_ >= 0) {
            const std::size_t per_record = counted / static_cast<std::size_t>(found) + 1;
            const auto wanted = static_cast<std::size_t>(count - found);
            room = per_record > SIZE_MAX / 2 / wanted ? SIZE_MAX / 2 : per_record * wanted + per_record * wanted / 8;
        }
        if (!fill(threads, room)) break;
    }
    if (counted > 0 && data_[begin_ + counted - 1] != '\n') ++found;  // the last record has no line end
    text = std::string_view(data_ + begin_, counted);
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
