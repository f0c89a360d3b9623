// Positioned writes with pwrite on the stdio stream's descriptor; the stream itself is moved
// past them only at the end, so stdio never sees them.
#include "records/placed_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "records/interruption.h"

namespace tides {

std::optional<PlacedOutput> PlacedOutput::at_end_of(TextOutput& output) {
    output.flush();
    if (output.file_ == nullptr || output.failed_) return std::nullopt;
    struct stat status;
    if (::fstat(fileno(output.file_), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    const off_t end = ::ftello(output.file_);
    if (end < 0) return std::nullopt;
    return PlacedOutput(output, fileno(output.file_), static_cast<std::int64_t>(end));
}

int PlacedOutput::write_at(std::int64_t offset, std::string_view bytes) const {
    while (!bytes.empty()) {
        if (interruption_signal() != 0) return EINTR;  // the caller's fail_with stops the run
        const ssize_t written = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        if (written == 0) return ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
    return 0;
}

void PlacedOutput::end_at(std::int64_t end) {
    if (::fseeko(output_.file_, static_cast<off_t>(end), SEEK_SET) != 0) output_.fail();
}

}  // namespace tides
