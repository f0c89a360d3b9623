// Child processes for end-to-end tests. Everything the child needs is prepared before fork, so
// that between fork and exec it makes only async-signal-safe calls.
#include "support/process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

namespace tides_test {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__, while Clang answers through __has_feature; that call sits in a
// nested #if because a preprocessor without it could not parse it on the #elif line.
constexpr bool under_address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool under_address_sanitizer = true;
#else
constexpr bool under_address_sanitizer = false;
#endif
#else
constexpr bool under_address_sanitizer = false;
#endif

// Looked up before the fork, because getpwnam and getgrnam are not async-signal-safe.
struct Ids {
    uid_t uid;
    gid_t gid;
};

// Takes the group nogroup where it exists and nobody's own primary group otherwise; false means
// that there is no such user, and ids then holds nothing to use.
bool nobody_ids(Ids& ids) {
    const passwd* user = ::getpwnam("nobody");
    if (user == nullptr) return false;
    ids.uid = user->pw_uid;
    const group* grp = ::getgrnam("nogroup");
    ids.gid = grp != nullptr ? grp->gr_gid : user->pw_gid;
    return true;
}

// _exit skips the atexit handlers and stdio buffers copied from the parent, which exit would run
// and flush a second time. The parent sees a failed setup or exec as status 127.
[[noreturn]] void child_fail() { ::_exit(127); }

// In the child: descriptors, user, limits, then exec. Only async-signal-safe calls.
[[noreturn]] void exec_child(const ProcessOptions& options, const char* dir, int out_write, int err_write,
                             int unread_pipe, const Ids* ids, char* const* argv, char* const* environment) {
    int null_in = ::open("/dev/null", O_RDONLY);
    if (null_in < 0 || ::dup2(null_in, 0) < 0) child_fail();
    if (options.stdout_mode == StdoutMode::capture) {
        if (::dup2(out_write, 1) < 0) child_fail();
    } else if (options.stdout_mode == StdoutMode::to_path) {
        const int mode = options.stdout_append ? O_APPEND : O_TRUNC;
        // Opened before the chdir and the change of user, so a relative path starts from the
        // test's own directory and the file is opened with the test's rights.
        int fd = ::open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | mode, 0666);
        if (fd < 0 || ::dup2(fd, 1) < 0) child_fail();
    } else if (options.stdout_mode == StdoutMode::broken_pipe) {
        if (::dup2(unread_pipe, 1) < 0) child_fail();
        ::signal(SIGPIPE, SIG_DFL);
    } else {
        ::close(1);
    }
    if (::dup2(err_write, 2) < 0) child_fail();
    if (::chdir(dir) != 0) child_fail();
    if (ids != nullptr) {
        // The user goes last: once root is given up, setgroups and setgid would be refused.
        if (::setgroups(0, nullptr) != 0 || ::setgid(ids->gid) != 0 || ::setuid(ids->uid) != 0) child_fail();
    }
    if (options.file_size_limit >= 0) {
        // A write past the cap then fails with EFBIG; an ignored disposition survives exec.
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{static_cast<rlim_t>(options.file_size_limit), static_cast<rlim_t>(options.file_size_limit)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) child_fail();
    }
    // AddressSanitizer reserves far more address space than such a cap, so the child could not
    // start under it; run_process hands the cap to its allocator instead.
    if (options.address_space_limit >= 0 && !under_address_sanitizer) {
        rlimit limit{static_cast<rlim_t>(options.address_space_limit),
                     static_cast<rlim_t>(options.address_space_limit)};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) child_fail();
    }
    ::execve(options.binary.c_str(), argv, environment);
    child_fail();
}

}  // namespace

bool can_run_as_nobody(const std::string& binary) {
    Ids ids;
    if (::geteuid() != 0 || !nobody_ids(ids)) return false;
    // The binary may lie below a folder that only root may enter (a clone in a private temporary
    // folder): ask as nobody whether it can be run at all.
    static std::map<std::string, bool> answers;
    // One fork per binary: the answer is kept for the life of the test process, so a later change
    // of permissions goes unseen.
    if (auto known = answers.find(binary); known != answers.end()) return known->second;
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(ids.gid) != 0 || ::setuid(ids.uid) != 0) ::_exit(1);
        ::_exit(::access(binary.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return answers[binary] = WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ProcessResult run_process(const ProcessOptions& options) {
    Ids ids{};
    if (options.as_nobody && !nobody_ids(ids)) throw std::runtime_error("no user nobody");
    const std::string dir = options.dir.string();
    // Under AddressSanitizer the address space is its own; its allocator takes the cap instead.
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        // Left out here and added once below, so that the child does not get two ASAN_OPTIONS.
        if (std::string_view(*variable).starts_with("ASAN_OPTIONS=")) continue;
        variables.emplace_back(*variable);
    }
    std::string asan_options = std::getenv("ASAN_OPTIONS") != nullptr ? std::getenv("ASAN_OPTIONS") : "";
    if (under_address_sanitizer && options.address_space_limit >= 0) {
        // The cap goes from bytes to megabytes: with 1 << 30 and "detect_leaks=0" already set, the
        // child gets "detect_leaks=0:max_allocation_size_mb=1024".
        asan_options += (asan_options.empty() ? "" : ":") + std::string("max_allocation_size_mb=") +
                        std::to_string(options.address_space_limit >> 20);
    }
    if (!asan_options.empty()) variables.push_back("ASAN_OPTIONS=" + asan_options);
    std::vector<std::string> words{options.binary};
    words.insert(words.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    // These pointers lead into words, so words must neither grow nor be destroyed before the exec;
    // execve wants the list to end with a null pointer.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<char*> environment;
    for (std::string& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);
    int out_pipe[2] = {-1, -1};
    int err_pipe[2] = {-1, -1};
    // With O_CLOEXEC the executed program keeps just the copies made as 1 and 2, so when standard
    // output goes elsewhere the capture pipe reaches its end at the exec.
    if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // Its reading end is closed before the fork, so no process can ever read it.
    int unread_pipe[2] = {-1, -1};
    if (options.stdout_mode == StdoutMode::broken_pipe) {
        if (::pipe2(unread_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        ::close(unread_pipe[0]);
    }
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0)
        exec_child(options, dir.c_str(), out_pipe[1], err_pipe[1], unread_pipe[1], options.as_nobody ? &ids : nullptr,
                   argv.data(), environment.data());
    // The parent must drop its writing ends, or read would not return 0 after the child exits and
    // the loop would last to the deadline.
    if (unread_pipe[1] >= 0) ::close(unread_pipe[1]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);

    using clock = std::chrono::steady_clock;
    const clock::time_point deadline = clock::now() + std::chrono::seconds(options.deadline_seconds);
    ProcessResult result;
    std::string* sinks[2] = {&result.out, &result.err};
    // Both pipes are watched together: reading one to its end first could leave the child blocked
    // on the other, full one.
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    int open_pipes = 2;
    char chunk[65536];
    while (open_pipes > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0) {
            result.timed_out = true;
            break;
        }
        if (::poll(fds, 2, static_cast<int>(left)) < 0 && errno != EINTR) break;
        for (int p = 0; p < 2; ++p) {
            // A pipe closed without data reports POLLHUP rather than POLLIN, so whatever the
            // event, a read follows, which then returns 0.
            if (fds[p].fd < 0 || fds[p].revents == 0) continue;
            const ssize_t got = ::read(fds[p].fd, chunk, sizeof chunk);
            if (got > 0) {
                sinks[p]->append(chunk, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[p].fd);
                fds[p].fd = -1;
                --open_pipes;
            }
        }
    }
    int raw = 0;
    rusage usage{};
    if (result.timed_out) ::kill(child, SIGKILL);
    // Both outputs may be closed while the child runs on, so the wait does not block but looks
    // about once a millisecond and keeps the deadline; after a kill it goes on until the child is
    // reaped.
    for (;;) {
        const pid_t done = ::wait4(child, &raw, WNOHANG, &usage);
        if (done == child) break;
        if (done < 0 && errno != EINTR) break;
        if (!result.timed_out && clock::now() >= deadline) {
            result.timed_out = true;
            ::kill(child, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (pollfd& fd : fds) {
        if (fd.fd >= 0) ::close(fd.fd);
    }
    result.status = !result.timed_out && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.max_rss_kb = usage.ru_maxrss;
    return result;
}

FifoWriter::FifoWriter(const std::filesystem::path& path, const std::string& content) {
    if (::mkfifo(path.c_str(), 0666) != 0) throw std::runtime_error("mkfifo failed: " + path.string());
    const std::string name = path.string();
    writer_ = ::fork();
    if (writer_ < 0) throw std::runtime_error("fork failed");
    if (writer_ == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        const int fd = ::open(name.c_str(), O_WRONLY);  // waits for the reader
        if (fd < 0) ::_exit(1);
        std::size_t written = 0;
        while (written < content.size()) {
            const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
            if (n <= 0) ::_exit(1);
            written += static_cast<std::size_t>(n);
        }
        ::close(fd);
        ::_exit(0);
    }
}

FifoWriter::~FifoWriter() {
    // A kill with -1 would reach every process the test may signal, and with 0 its own process
    // group.
    if (writer_ <= 0) return;
    ::kill(writer_, SIGKILL);
    // A writer that has already exited stays a zombie until this wait, so its number cannot have
    // passed to another process before the kill.
    int ignored = 0;
    ::waitpid(writer_, &ignored, 0);
}

}  // namespace tides_test
