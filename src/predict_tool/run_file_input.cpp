// The open of records/ reports a directory only at its first read, with a line number, and
// knows no hint: the file is looked at first, so that its refusal names the file alone.
#include "predict_tool/run_file_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "failures/file_failure.h"

namespace tides::predict_tool {

const std::string_view run_first = " (run tides_coastdata in this directory first)";

void open_records(RecordInput& in, const std::string& path, std::string_view hint) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileFailure(path + ": cannot be opened for reading: " + std::strerror(errno) + std::string(hint));
    struct stat status;
    const bool directory = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
    ::close(fd);
    if (directory) throw FileFailure(path + ": cannot be read: " + std::strerror(EISDIR));
    in.open(path);
}

}  // namespace tides::predict_tool
