// The block reader. A line longer than the buffer grows it, so no line is ever cut.
#include "predict_tool/line_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "predict_tool/command_line.h"

namespace tides::predict_tool {

namespace {
// 4 MiB, the starting size of the buffer.
constexpr std::size_t block = 4 << 20;
}

LineReader::LineReader(const std::string& path, const std::string& hint) : path_(path), buffer_(block) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw FileFailure(path + ": cannot be opened for reading: " + std::strerror(errno) + hint);
}

LineReader::~LineReader() {
    if (fd_ >= 0) ::close(fd_);
}

// The unread bytes are those from begin_ up to end_. They move to the front before more are read,
// so earlier views into the buffer no longer hold. Returns whether bytes were added.
bool LineReader::fill() {
    if (eof_) return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // After the move, a full buffer holds one unfinished line. Without the growth, read would be
    // asked for zero bytes, and its 0 would pass for the end of the file.
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    while (true) {
        const ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        // A signal that interrupts the read before any byte arrives is no failure; the read is
        // repeated.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw FileFailure(path_ + ": cannot be read: " + std::strerror(errno));
        if (got == 0) eof_ = true;
        end_ += static_cast<std::size_t>(got);
        return got > 0;
    }
}

bool LineReader::next(std::string_view& line) {
    std::size_t scanned = begin_;
    while (true) {
        const void* newline = std::memchr(buffer_.data() + scanned, '\n', end_ - scanned);
        if (newline) {
            const std::size_t at = static_cast<const char*>(newline) - buffer_.data();
            line = std::string_view(buffer_.data() + begin_, at - begin_);
            begin_ = at + 1;
            break;
        }
        // Kept as an offset because fill moves the bytes and may reallocate them. With begin_ 100
        // and end_ 150, the search resumes at 50 after the move, so no byte is searched twice.
        const std::size_t offset = end_ - begin_;
        if (!fill()) {
            if (begin_ == end_) return false;
            line = std::string_view(buffer_.data() + begin_, end_ - begin_);  // a last line without newline
            begin_ = end_;
            break;
        }
        scanned = begin_ + offset;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++line_number_;
    return true;
}

}  // namespace tides::predict_tool
