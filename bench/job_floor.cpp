// The floor of a run: the least this job costs on this machine when it is done the way the tool
// must do it. It reads tides.in, coastdata.grd and coastdata.tdb of the current directory
// completely, once each, in 8 MiB read() calls (the size of the tool's database windows), and
// then replaces tides.out, tides.dia and diag.out the way the tool replaces them: each opened
// with O_CREAT | O_TRUNC (so earlier outputs of the same name are cut to nothing first), the
// run's byte count written in 4 MiB write() calls, then closed; the console's byte count goes to
// standard output the same way. Nothing is parsed or formatted, so what it measures is the
// copies in and out of the kernel, the truncation of earlier outputs and the page handling.
// Byte counts are numbers, or names of files whose sizes are taken (the outputs of a finished
// run). With --phases it prints to standard error how long each step took, so the cost of
// replacing earlier outputs shows apart from the rest. Relies on POSIX only.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t read_chunk = std::size_t{8} << 20;
constexpr std::size_t write_chunk = std::size_t{4} << 20;

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "job_floor: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

std::uint64_t byte_count(const char* arg) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(arg, &end, 10);
    if (*arg != '\0' && *end == '\0' && errno == 0) return n;
    struct stat st {};
    if (::stat(arg, &st) != 0) fail(arg);
    return static_cast<std::uint64_t>(st.st_size);
}

// The bytes are not looked at: the floor counts the copies out of the kernel and nothing else.
std::uint64_t read_all(const char* name, std::vector<char>& buf) {
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail(name);
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buf.data(), buf.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            fail(name);
        }
        if (got == 0) break;
        total += static_cast<std::uint64_t>(got);
    }
    ::close(fd);
    return total;
}

void write_bytes(int fd, const char* name, std::uint64_t count, const std::vector<char>& text) {
    while (count > 0) {
        const std::size_t want = count < text.size() ? static_cast<std::size_t>(count) : text.size();
        const ssize_t put = ::write(fd, text.data(), want);
        if (put < 0) {
            if (errno == EINTR) continue;
            fail(name);
        }
        count -= static_cast<std::uint64_t>(put);
    }
}

struct Phases {
    bool wanted = false;
    Clock::time_point last = Clock::now();

    void mark(std::string_view what) {
        const Clock::time_point now = Clock::now();
        if (wanted) {
            const double ms = std::chrono::duration<double, std::milli>(now - last).count();
            std::fprintf(stderr, "job_floor: %-28.*s %8.1f ms\n", static_cast<int>(what.size()), what.data(), ms);
        }
        last = now;
    }
};

// Opening with truncation is where earlier outputs are dropped, and closing is where the file
// system may flush a file that was cut to nothing: both are timed apart from the writes.
void replace_file(const char* name, std::uint64_t count, const std::vector<char>& text, Phases& phases) {
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail(name);
    phases.mark(std::string(name) + " open (truncate)");
    write_bytes(fd, name, count, text);
    phases.mark(std::string(name) + " write");
    if (::close(fd) != 0) fail(name);
    phases.mark(std::string(name) + " close");
}

}  // namespace

int main(int argc, char** argv) {
    Phases phases;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--phases") == 0) {
        phases.wanted = true;
        first = 2;
    }
    if (argc - first != 3) {
        std::fprintf(stderr,
                     "usage: job_floor [--phases] TIDES_OUT_BYTES TIDES_DIA_BYTES STDOUT_BYTES\n"
                     "  (each a number or a file whose size is taken; run in a case directory)\n");
        return 2;
    }
    const std::uint64_t out_bytes = byte_count(argv[first]);
    const std::uint64_t dia_bytes = byte_count(argv[first + 1]);
    const std::uint64_t console_bytes = byte_count(argv[first + 2]);
    phases.mark("start");

    std::vector<char> buf(read_chunk);
    std::uint64_t read_bytes = 0;
    for (const char* name : {"tides.in", "coastdata.grd", "coastdata.tdb"}) {
        read_bytes += read_all(name, buf);
        phases.mark(std::string("read ") + name);
    }

    // Lines of result-table width, so the page cache sees text like the tool's.
    std::vector<char> text(write_chunk, ' ');
    for (std::size_t i = 99; i < text.size(); i += 100) text[i] = '\n';
    phases.mark("text");
    replace_file("tides.out", out_bytes, text, phases);
    replace_file("tides.dia", dia_bytes, text, phases);
    replace_file("diag.out", 0, text, phases);
    write_bytes(STDOUT_FILENO, "standard output", console_bytes, text);
    phases.mark("standard output write");
    if (phases.wanted) {
        std::fprintf(stderr, "job_floor: read %llu bytes, wrote %llu bytes\n",
                     static_cast<unsigned long long>(read_bytes),
                     static_cast<unsigned long long>(out_bytes + dia_bytes + console_bytes));
    }
    return 0;
}
