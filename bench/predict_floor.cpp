// The I/O floor of a tides_predict run: reads the given input files completely in large read()
// calls, then writes the given number of bytes (or as many as a given file holds) to an output
// file in large write() calls, without parsing or formatting anything. What a prediction
// cannot do faster than on this machine. Relies on POSIX open/read/write/stat only.
// usage: predict_floor OUT BYTES|FILE [INPUT...]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t chunk = std::size_t{1} << 22;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "predict_floor: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: predict_floor OUT BYTES|FILE [INPUT...]\n");
        return 2;
    }
    std::vector<char> buffer(chunk, 'x');
    for (int k = 3; k < argc; ++k) {
        const int fd = ::open(argv[k], O_RDONLY);
        if (fd < 0) fail(argv[k]);
        while (true) {
            const ssize_t got = ::read(fd, buffer.data(), chunk);
            if (got < 0) fail(argv[k]);
            if (got == 0) break;
        }
        ::close(fd);
    }
    std::uint64_t bytes = 0;
    struct stat st;
    char* end = nullptr;
    bytes = std::strtoull(argv[2], &end, 10);
    if (*end != '\0') {
        if (::stat(argv[2], &st) != 0) fail(argv[2]);
        bytes = static_cast<std::uint64_t>(st.st_size);
    }
    const int out = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) fail(argv[1]);
    std::memset(buffer.data(), 'x', chunk);
    while (bytes > 0) {
        const std::size_t n = bytes < chunk ? static_cast<std::size_t>(bytes) : chunk;
        const ssize_t put = ::write(out, buffer.data(), n);
        if (put <= 0) fail(argv[1]);
        bytes -= static_cast<std::uint64_t>(put);
    }
    if (::close(out) != 0) fail(argv[1]);
    return 0;
}
