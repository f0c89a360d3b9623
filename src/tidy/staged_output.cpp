// The temporary is opened with O_EXCL, so it is a new file of this run's and no other file is
// written in its place; its name carries the process number, so runs in one folder do not meet
// (a number taken, by a file a killed run left, is followed by another). The earlier file is
// opened for writing before it is removed, so a file the user may not write is refused as
// truncating it would be, and the new file takes its mode.
#include "tidy/staged_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "failures/file_failure.h"

namespace tides {

namespace {

[[noreturn]] void refuse_opening(const std::string& name, int error) {
    fail_file(name, 0, std::string("cannot be opened for writing: ") + std::strerror(error));
}

bool folder_cannot_take_files(int error) { return error == EACCES || error == EPERM || error == EROFS; }

}  // namespace

std::string link_end(std::string path) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat status;
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
        std::string target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return path;
        target.resize(static_cast<std::size_t>(length));
        const std::size_t slash = path.find_last_of('/');
        path = target.front() == '/' || slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
    }
    return path;
}

StagedOutput::StagedOutput(std::string name, bool netcdf) : name_(std::move(name)), target_(link_end(name_)) {
    struct stat earlier;
    const bool exists = ::stat(target_.c_str(), &earlier) == 0;
    if (exists && S_ISDIR(earlier.st_mode)) refuse_opening(name_, EISDIR);
    if (exists && !S_ISREG(earlier.st_mode)) {
        if (netcdf) {
            fail_file(name_, 0,
                      "cannot be written as NetCDF: it is no regular file (a NetCDF file is written at random "
                      "places, not as a stream)");
        }
        kind_ = Kind::direct;
        writing_ = name_;
        return;
    }
    if (exists) {
        const int probe = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (probe < 0) refuse_opening(name_, errno);
        ::close(probe);
    }
    const std::string stem = target_ + ".incomplete-" + std::to_string(::getpid());
    for (int n = 0; fd_ < 0 && n < 1000; ++n) {
        writing_ = n == 0 ? stem : stem + "-" + std::to_string(n);
        fd_ = ::open(writing_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0 || errno == EEXIST) continue;
        const int error = errno;
        if (!exists || !folder_cannot_take_files(error)) refuse_opening(name_, error);
        // The folder takes no new file, its file may be written: the output is written in place.
        fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) refuse_opening(name_, errno);
        kind_ = Kind::in_place;
        writing_ = target_;
        return;
    }
    if (fd_ < 0) refuse_opening(name_, EEXIST);
    kind_ = Kind::temporary;
    earlier_ = exists;
    if (exists) ::fchmod(fd_, earlier.st_mode & 0777);
}

void StagedOutput::start() {
    if (kind_ == Kind::in_place && ::ftruncate(fd_, 0) != 0) {
        fail_file(name_, 0, std::string("cannot be emptied: ") + std::strerror(errno));
    }
    if (kind_ == Kind::temporary && earlier_ && ::unlink(target_.c_str()) != 0 && errno != ENOENT) {
        fail_file(name_, 0, std::string("cannot be replaced: ") + std::strerror(errno));
    }
}

void commit_complete(const StagedOutputs& outputs) {
    for (StagedOutput* output : {outputs.csv.get(), outputs.netcdf.get()}) {
        if (output != nullptr && output->complete()) output->commit();
    }
}

StagedOutputs stage_outputs(const std::string& csv, const std::string& netcdf) {
    StagedOutputs staged;
    if (!csv.empty()) staged.csv = std::make_shared<StagedOutput>(csv, false);
    if (!netcdf.empty()) staged.netcdf = std::make_shared<StagedOutput>(netcdf, true);
    for (StagedOutput* output : {staged.csv.get(), staged.netcdf.get()}) {
        if (output != nullptr) output->start();
    }
    return staged;
}

StagedOutput::~StagedOutput() {
    if (fd_ >= 0) ::close(fd_);
    if (committed_) return;
    if (kind_ == Kind::temporary) ::unlink(writing_.c_str());
    if (kind_ == Kind::in_place) static_cast<void>(::truncate(writing_.c_str(), 0));
}

int StagedOutput::take_descriptor() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void StagedOutput::commit() {
    if (kind_ == Kind::temporary && ::rename(writing_.c_str(), target_.c_str()) != 0) {
        fail_file(name_, 0, std::string("cannot be given its name: ") + std::strerror(errno));
    }
    committed_ = true;
}

}  // namespace tides
