// Buffered text output over stdio.
#include "records/text_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "records/input_failure.h"
#include "records/interruption.h"

namespace tides {

TextOutput TextOutput::create(std::string name) {
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) {
        fail_input(name, 0, std::string("cannot be opened for writing: ") + std::strerror(errno));
    }
    return TextOutput(std::move(name), file, true);
}

TextOutput TextOutput::console() {
    TextOutput console("standard output", stdout, false);
    // With this set, fail() records the first failure in lost_ and later output is dropped, where
    // a created file's failure throws.
    console.keeps_going_ = true;
    return console;
}

TextOutput::TextOutput(TextOutput&& other) noexcept
    : name_(std::move(other.name_)),
      file_(other.file_),
      owned_(other.owned_),
      failed_(other.failed_),
      keeps_going_(other.keeps_going_),
      lost_(std::move(other.lost_)),
      buffer_(std::move(other.buffer_)) {
    // The moved-from object's destructor must find no stream, or it would flush and close the one
    // now held here.
    other.file_ = nullptr;
    other.owned_ = false;
}

TextOutput::~TextOutput() {
    // The run closes every output and checks it; this only keeps what was written should an
    // unforeseen exception leave the scope.
    if (file_ != nullptr && !failed_ && !buffer_.empty()) std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
    if (file_ != nullptr) std::fflush(file_);
    if (owned_ && file_ != nullptr) std::fclose(file_);
}

void TextOutput::write(std::string_view records) {
    buffer_ += records;
    maybe_flush();
}

// The buffered bytes go out first, so order is kept, and `records` reaches fwrite without being
// copied into the buffer.
void TextOutput::write_through(std::string_view records) {
    stop_if_interrupted();
    if (file_ == nullptr || failed_) return;
    for (std::string_view piece : {std::string_view(buffer_), records}) {
        if (!piece.empty() && std::fwrite(piece.data(), 1, piece.size(), file_) != piece.size()) {
            buffer_.clear();
            fail();
            return;
        }
    }
    buffer_.clear();
}

// Flushing first makes the stream position count everything written so far; -1 tells the caller
// that there is no regular file to place bytes in.
std::int64_t TextOutput::placed_end() {
    flush();
    if (file_ == nullptr || failed_) return -1;
    struct stat status;
    if (::fstat(fileno(file_), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
    const off_t end = ::ftello(file_);
    return end < 0 ? -1 : static_cast<std::int64_t>(end);
}

// Writes at a given place without moving the stream position or changing any member, and returns
// an errno value instead of throwing. A short write goes on where it stopped: 60 of 100 bytes
// taken at offset 1000 leaves 40 for offset 1060.
int TextOutput::write_at(std::int64_t offset, std::string_view bytes) const {
    if (failed_) return 0;
    const int fd = fileno(file_);
    while (!bytes.empty()) {
        if (interruption_signal() != 0) return EINTR;  // the caller's fail_with stops the run
        const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        // No progress on a non-empty request would otherwise loop forever.
        if (written == 0) return ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
    return 0;
}

// pwrite leaves the stream position alone, so it is moved here for later buffered writes to follow
// the placed bytes.
void TextOutput::end_at(std::int64_t end) {
    if (failed_) return;
    if (::fseeko(file_, static_cast<off_t>(end), SEEK_SET) != 0) fail();
}

void TextOutput::flush() {
    stop_if_interrupted();
    if (file_ == nullptr || failed_) {
        buffer_.clear();
        return;
    }
    bool ok = buffer_.empty() || std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size();
    buffer_.clear();
    // Needed even with an empty buffer_, since bytes from write_through may still sit in the
    // stream's own buffer.
    if (std::fflush(file_) != 0) ok = false;
    if (!ok) fail();
}

void TextOutput::close() {
    flush();
    if (owned_ && file_ != nullptr) {
        int status = std::fclose(file_);
        // Cleared before fail() can throw, so that the destructor does not close the stream twice.
        file_ = nullptr;
        if (status != 0 && !failed_) fail();
    }
}

std::string TextOutput::failure_line(int error) const {
    return name_ + ": cannot be written: " + std::strerror(error);
}

void TextOutput::fail() {
    // Saved first, as the calls below may change errno.
    const int error = errno;
    stop_if_interrupted();  // a write cut short by a signal
    if (!keeps_going_) fail_with(error);
    failed_ = true;
    lost_ = failure_line(error);
}

void TextOutput::fail_with(int error) {
    stop_if_interrupted();
    // Set before the throw, so that the destructor does not try the buffered bytes again.
    failed_ = true;
    throw InputFailure(failure_line(error));
}

}  // namespace tides
