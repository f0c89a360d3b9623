// The I/O floor of a run: what the tool cannot do faster than, on this machine. It reads
// tides.in, coastdata.grd and coastdata.tdb of the current directory completely, once each, in
// large read() calls, then writes as many bytes as a run writes to tides.out, tides.dia and
// standard output (and creates diag.out empty), in large write() calls. Nothing is parsed or
// formatted, so the time is reading, writing and the kernel's page handling only. Each byte
// count is a number or the name of a file whose size is taken (the outputs of a finished run).
// Relies on POSIX open/read/write/stat only.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t chunk = std::size_t{1} << 22;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "io_floor: %s: %s\n", what.c_str(), std::strerror(errno));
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

// The bytes are not looked at: a floor counts the copies out of the kernel and nothing else.
std::uint64_t read_all(const char* name, std::vector<char>& buf) {
    const int fd = ::open(name, O_RDONLY);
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

void write_file(const char* name, std::uint64_t count, const std::vector<char>& text) {
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) fail(name);
    write_bytes(fd, name, count, text);
    if (::close(fd) != 0) fail(name);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: io_floor TIDES_OUT_BYTES TIDES_DIA_BYTES STDOUT_BYTES\n"
                             "  (each a number or a file whose size is taken; run in a case directory)\n");
        return 2;
    }
    const std::uint64_t out_bytes = byte_count(argv[1]);
    const std::uint64_t dia_bytes = byte_count(argv[2]);
    const std::uint64_t console_bytes = byte_count(argv[3]);

    std::vector<char> buf(chunk);
    std::uint64_t read_bytes = 0;
    for (const char* name : {"tides.in", "coastdata.grd", "coastdata.tdb"}) read_bytes += read_all(name, buf);

    // Lines of result-table width, so the page cache sees text like the tool's.
    std::vector<char> text(chunk, ' ');
    for (std::size_t i = 99; i < text.size(); i += 100) text[i] = '\n';
    write_file("tides.out", out_bytes, text);
    write_file("tides.dia", dia_bytes, text);
    write_file("diag.out", 0, text);
    write_bytes(STDOUT_FILENO, "standard output", console_bytes, text);
    std::fprintf(stderr, "io_floor: read %llu bytes, wrote %llu bytes\n", static_cast<unsigned long long>(read_bytes),
                 static_cast<unsigned long long>(out_bytes + dia_bytes + console_bytes));
    return 0;
}
