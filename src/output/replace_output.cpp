// The old file is opened before its name is taken away, so the permission check is the one
// truncation would make, and the kernel frees the old file only when that descriptor is closed,
// which a thread of its own does. The checks are made on the descriptor (fstat), so they are
// about the very file that is unlinked unless the name is replaced in between by someone else.
#include "output/replace_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <memory>
#include <system_error>
#include <vector>

#include "parallel/job_thread.h"

namespace tides {

namespace {

// The job threads (parallel/job_thread.h) that close the old files, one each, so that they are
// freed side by side; waited for by wait_for_replaced_files or at exit.
struct Releases {
    std::mutex mutex;
    std::vector<std::unique_ptr<JobThread>> closers;

    void let_go(int fd) {
        std::lock_guard<std::mutex> lock(mutex);
        try {
            closers.push_back(std::make_unique<JobThread>(true));
        } catch (const std::system_error&) {
            ::close(fd);  // no thread to spare: freed here
            return;
        }
        closers.back()->hand_over([fd] { ::close(fd); });
    }
    void wait() {
        std::vector<std::unique_ptr<JobThread>> running;
        {
            std::lock_guard<std::mutex> lock(mutex);
            running.swap(closers);
        }
        running.clear();  // each waits for its close as it goes
    }
    ~Releases() { wait(); }
};

Releases& releases() {
    static Releases kept;
    return kept;
}

int open_truncating(const std::string& name) { return ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666); }

// Whether the group of a new file can be set to `group` by this process.
bool may_take_group(gid_t group) {
    if (::geteuid() == 0 || group == ::getegid()) return true;
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
    return count >= 0 && std::find(groups.begin(), groups.begin() + count, group) != groups.begin() + count;
}

// A file that only `status`'s name leads to and whose name can be given to a new file that
// looks the same to its user.
bool replaceable(int fd, const struct stat& named, const struct stat& status) {
    if (!S_ISREG(status.st_mode) || status.st_dev != named.st_dev || status.st_ino != named.st_ino) return false;
    if (status.st_nlink != 1 || status.st_uid != ::geteuid() || (status.st_mode & 07000) != 0) return false;
    if (status.st_size == 0) return false;  // nothing to free: truncation costs nothing
    if (!may_take_group(status.st_gid)) return false;
    const ssize_t attributes = ::flistxattr(fd, nullptr, 0);
    return attributes == 0 || (attributes < 0 && errno == ENOTSUP);
}

}  // namespace

int open_replacing(const std::string& name) {
    struct stat named;
    if (::lstat(name.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return open_truncating(name);
    const int old_fd = ::open(name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (old_fd < 0) return open_truncating(name);  // fails as truncation fails, or meets another file
    struct stat status;
    if (::fstat(old_fd, &status) != 0 || !replaceable(old_fd, named, status) || ::unlink(name.c_str()) != 0) {
        ::close(old_fd);  // still linked: closing it frees nothing
        return open_truncating(name);
    }
    releases().let_go(old_fd);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return errno == EEXIST ? open_truncating(name) : -1;  // another process took the name
    struct stat created;
    if (::fstat(fd, &created) == 0 && created.st_gid != status.st_gid && ::fchown(fd, -1, status.st_gid) != 0) {
        status.st_mode &= ~static_cast<mode_t>(S_IRWXG);  // a group it could not keep gets no access
    }
    ::fchmod(fd, status.st_mode & 0777);
    return fd;
}

void wait_for_replaced_files() { releases().wait(); }

}  // namespace tides
