// Reads are retried when a signal cuts them short, and go on until the part is read or the
// file ends.
#include "records/read_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "failures/file_failure.h"

namespace tides {

ReadOnlyFile::ReadOnlyFile(const std::string& p) : path(p) {
    fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        throw FileFailure(p + ": cannot be opened for reading: " + std::strerror(error));
    }
    size = static_cast<std::uint64_t>(st.st_size);
}

ReadOnlyFile::~ReadOnlyFile() {
    if (fd >= 0) ::close(fd);
}

std::size_t ReadOnlyFile::read_at(std::uint64_t offset, std::size_t count, char* out) const {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw FileFailure(path + ": cannot be read: " + std::strerror(errno));
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace tides
