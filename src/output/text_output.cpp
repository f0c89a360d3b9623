// Buffered text output over stdio.
#include "output/text_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "failures/file_failure.h"
#include "failures/interruption.h"
#include "output/replace_output.h"

namespace tides {

TextOutput TextOutput::create(std::string name) {
    const int fd = open_replacing(name);
    return adopt(std::move(name), fd);
}

TextOutput TextOutput::adopt(std::string name, int fd) {
    std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (file == nullptr) {
        // errno is saved first because the close below may overwrite it. When fdopen fails no
        // stream owns the descriptor, so it has to be closed here.
        const int error = errno;
        if (fd >= 0) ::close(fd);
        fail_file(name, 0, std::string("cannot be opened for writing: ") + std::strerror(error));
    }
    return TextOutput(std::move(name), file, true);
}

TextOutput TextOutput::console() {
    TextOutput console("standard output", stdout, false);
    console.keeps_going_ = true;
    return console;
}

TextOutput TextOutput::standard_output() { return TextOutput("standard output", stdout, false); }

TextOutput::TextOutput(TextOutput&& other) noexcept
    : name_(std::move(other.name_)), file_(other.file_), owned_(other.owned_), failed_(other.failed_),
      keeps_going_(other.keeps_going_), lost_(std::move(other.lost_)), buffer_(std::move(other.buffer_)) {
    // With a null stream, the moved-from object's destructor neither writes nor closes, so the
    // stream keeps one owner.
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

void TextOutput::append(std::string_view records) {
    // At 65,536 bytes or more, a piece skips the copy into the buffer. Smaller ones add up: 60,000
    // collected bytes plus 10,000 make 70,000, which are flushed at once.
    if (records.size() >= large_piece) {
        write_through(records);
        return;
    }
    buffer_ += records;
    if (buffer_.size() >= large_piece) flush();
}

void TextOutput::write_through(std::string_view records) {
    stop_if_interrupted();
    if (file_ == nullptr || failed_) return;
    for (std::string_view piece : {std::string_view(buffer_), records}) {
        if (!piece.empty() && std::fwrite(piece.data(), 1, piece.size(), file_) != piece.size()) {
            // Cleared before fail(), which may leave by an exception before failed_ is set; the
            // destructor would then write these bytes again.
            buffer_.clear();
            fail();
            return;
        }
    }
    buffer_.clear();
}

void TextOutput::flush() {
    stop_if_interrupted();
    if (file_ == nullptr || failed_) {
        buffer_.clear();
        return;
    }
    bool ok = buffer_.empty() || std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size();
    buffer_.clear();
    // Needed even when nothing was collected, since write_through leaves its bytes in stdio's own
    // buffer.
    if (std::fflush(file_) != 0) ok = false;
    if (!ok) fail();
}

void TextOutput::close() {
    flush();
    if (owned_ && file_ != nullptr) {
        int status = std::fclose(file_);
        // fclose ends the stream even when it reports an error, so the pointer is dropped before
        // fail() can throw; otherwise the destructor would close it twice. A second close() then
        // finds no file and does nothing.
        file_ = nullptr;
        if (status != 0 && !failed_) fail();
    }
}

bool TextOutput::is_regular_file() const {
    struct stat status;
    // The open descriptor is asked, not the name; after close() the answer is false.
    return file_ != nullptr && ::fstat(fileno(file_), &status) == 0 && S_ISREG(status.st_mode);
}

std::string TextOutput::failure_line(int error) const { return name_ + ": cannot be written: " + std::strerror(error); }

void TextOutput::fail() {
    const int error = errno;
    stop_if_interrupted();  // a write cut short by a signal
    if (!keeps_going_) fail_with(error);
    failed_ = true;
    lost_ = failure_line(error);
}

void TextOutput::fail_with(int error) {
    // Set before the throw, so that the destructor and later appends write nothing more.
    failed_ = true;
    fail_file(name_, 0, std::string("cannot be written: ") + std::strerror(error));
}

}  // namespace tides
