// Reading the three inputs for the peer. Each file is read whole into memory once; its lines
// are cut into pieces at line ends, every piece knowing the number of its first line, and the
// pieces are parsed by all threads at once with std::from_chars. Node and element lines carry
// their own numbers and node blocks are three lines each, so a piece needs nothing from the
// pieces before it. Separators are blanks, tabs and commas; no Fortran D exponents.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "parallel.h"
#include "peer.h"

namespace peer {

void fail(const std::string& file, const std::string& what) {
    std::fprintf(stderr, "peer: %s: %s\n", file.c_str(), what.c_str());
    std::exit(1);
}

std::string read_file(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) fail(name, std::strerror(errno));
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t have = 0;
    while (have < text.size()) {
        const ssize_t got = ::read(fd, text.data() + have, text.size() - have);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) fail(name, got < 0 ? std::strerror(errno) : "shorter than its size");
        have += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return text;
}

namespace {

const char* line_end(const char* p, const char* end) {
    const void* newline = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    return newline ? static_cast<const char*>(newline) : end;
}

const char* next_line(const char* p, const char* end) {
    const char* e = line_end(p, end);
    return e == end ? end : e + 1;
}

// The next number on the line, skipping separators; false at the line's end or on bad text.
template <class T>
bool take(const char*& p, const char* end, T& value) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == ',' || *p == '\r')) ++p;
    if (p < end && *p == '+') ++p;
    const std::from_chars_result r = std::from_chars(p, end, value);
    if (r.ec != std::errc()) return false;
    p = r.ptr;
    return true;
}

struct Piece {
    const char* begin;
    const char* end;
    std::size_t first_line;  // counted from the start of the cut text
};

// Cuts [begin, end) into about `count` pieces at line ends: a first parallel pass counts the
// line ends of equal byte ranges, then each range is moved to its first line start.
std::vector<Piece> cut_into_pieces(const char* begin, const char* end, std::size_t count) {
    const std::size_t size = static_cast<std::size_t>(end - begin);
    count = std::max<std::size_t>(1, std::min(count, size / 4096 + 1));
    std::vector<std::size_t> newlines(count + 1, 0);
    auto range_start = [&](std::size_t c) { return begin + size * c / count; };
    parallel_pieces(count, 1, [&](std::size_t first, std::size_t last) {
        for (std::size_t c = first; c < last; ++c) newlines[c + 1] = std::count(range_start(c), range_start(c + 1), '\n');
    });
    std::vector<Piece> pieces(count);
    std::size_t before = 0;
    for (std::size_t c = 0; c < count; ++c) {
        const char* b = range_start(c);
        std::size_t line = before;
        if (b != begin && b[-1] != '\n') {
            b = next_line(b, end);
            ++line;
        }
        pieces[c] = {b, end, line};
        if (c > 0) pieces[c - 1].end = std::max(pieces[c - 1].begin, b);
        before += newlines[c + 1];
    }
    return pieces;
}

std::size_t piece_count() { return std::size_t{16} * thread_count(); }

}  // namespace

Positions read_positions(const std::string& name) {
    const std::string text = read_file(name);
    const char* p = text.data();
    const char* end = p + text.size();
    long long nout = 0;
    if (!take(p, end, nout)) fail(name, "line 1: no count of positions");
    if (nout < 0) nout = 0;
    p = next_line(p, end);
    Positions positions;
    positions.x.resize(static_cast<std::size_t>(nout));
    positions.y.resize(static_cast<std::size_t>(nout));
    std::atomic<bool> bad{false};
    std::atomic<std::size_t> parsed{0};
    const std::vector<Piece> pieces = cut_into_pieces(p, end, piece_count());
    parallel_pieces(pieces.size(), 1, [&](std::size_t first, std::size_t last) {
        for (std::size_t c = first; c < last; ++c) {
            std::size_t i = pieces[c].first_line;
            const std::size_t first_i = i;
            for (const char* q = pieces[c].begin; q < pieces[c].end && i < positions.x.size(); ++i) {
                if (!take(q, end, positions.x[i]) || !take(q, end, positions.y[i])) bad = true;
                q = next_line(q, end);
            }
            parsed += i - first_i;
        }
    });
    if (bad || parsed < positions.x.size()) fail(name, "a position line is missing or unreadable");
    return positions;
}

Mesh read_mesh(const std::string& name) {
    const std::string text = read_file(name);
    const char* end = text.data() + text.size();
    const char* p = next_line(text.data(), end);  // the title
    long long ne = 0, np = 0;
    if (!take(p, end, ne) || !take(p, end, np) || ne < 0 || np < 0) fail(name, "line 2: no element and node counts");
    p = next_line(p, end);

    // Node numbers are taken to run up to the node count, which is what the tool's capacities
    // and the database's blocks assume.
    Mesh mesh;
    mesh.x.assign(static_cast<std::size_t>(np) + 1, 0.0f);
    mesh.y.assign(static_cast<std::size_t>(np) + 1, 0.0f);
    mesh.nodes.assign(3 * static_cast<std::size_t>(ne), 1);
    std::atomic<bool> bad{false};
    const std::vector<Piece> pieces = cut_into_pieces(p, end, piece_count());
    parallel_pieces(pieces.size(), 1, [&](std::size_t first, std::size_t last) {
        for (std::size_t c = first; c < last; ++c) {
            std::size_t line = pieces[c].first_line;
            for (const char* q = pieces[c].begin; q < pieces[c].end; ++line) {
                long long jki = 0;
                if (line < static_cast<std::size_t>(np)) {
                    float x = 0, y = 0;
                    if (!take(q, end, jki) || !take(q, end, x) || !take(q, end, y) || jki < 1 || jki > np) bad = true;
                    else mesh.x[jki] = x, mesh.y[jki] = y;
                } else if (line < static_cast<std::size_t>(np + ne)) {
                    long long nhy = 0, n[3] = {0, 0, 0};
                    if (!take(q, end, jki) || !take(q, end, nhy) || !take(q, end, n[0]) || !take(q, end, n[1]) ||
                        !take(q, end, n[2]) || jki < 1 || jki > ne) {
                        bad = true;
                    } else {
                        for (int s = 0; s < 3; ++s) {
                            if (n[s] < 1 || n[s] > np) bad = true;
                            else mesh.nodes[3 * (jki - 1) + s] = static_cast<std::int32_t>(n[s]);
                        }
                    }
                } else {
                    break;
                }
                q = next_line(q, end);
            }
        }
    });
    if (bad) fail(name, "a node or element line is unreadable or out of range");
    return mesh;
}

Harmonics read_harmonics(const std::string& name, std::size_t node_count) {
    std::string text = read_file(name);
    const char* end = text.data() + text.size();
    const char* p = text.data();
    Harmonics harmonics;
    if (!take(p, end, harmonics.nhc) || harmonics.nhc < 0 || harmonics.nhc > 64) fail(name, "line 1: no constituent count");
    p = next_line(p, end);
    for (int k = 0; k < harmonics.nhc; ++k) {
        const char* e = line_end(p, end);
        std::string line(p, e);
        line.resize(57, ' ');
        harmonics.names.push_back(line.substr(47, 10));
        p = next_line(p, end);
    }
    p = next_line(p, end);  // the node count of the database, not needed

    const std::size_t nhc = static_cast<std::size_t>(harmonics.nhc);
    harmonics.phasors.assign(6 * nhc * node_count, 0.0f);
    constexpr float degrees = 3.14159265f / 180.0f;
    std::atomic<bool> bad{false};
    const std::vector<Piece> pieces = cut_into_pieces(p, end, piece_count());
    parallel_pieces(pieces.size(), 1, [&](std::size_t first, std::size_t last) {
        for (std::size_t c = first; c < last; ++c) {
            const char* q = pieces[c].begin;
            for (std::size_t skip = (3 - pieces[c].first_line % 3) % 3; skip > 0; --skip) q = next_line(q, end);
            while (q < pieces[c].end) {
                long long m = 0;
                if (!take(q, end, m) || m < 0 || static_cast<std::size_t>(m) >= node_count) {
                    bad = true;
                    return;
                }
                float* out = harmonics.phasors.data() + 6 * nhc * static_cast<std::size_t>(m);
                for (int quantity = 0; quantity < 3; ++quantity) {
                    for (std::size_t k = 0; k < nhc; ++k) {
                        float amplitude = 0, phase = 0;
                        if (!take(q, end, amplitude) || !take(q, end, phase)) bad = true;
                        const float radians = phase * degrees;
                        float* pair = out + 6 * k + 2 * quantity;
                        pair[0] = amplitude * std::cos(radians);
                        pair[1] = amplitude * std::sin(radians);
                    }
                    q = next_line(q, end);
                }
            }
        }
    });
    if (bad) fail(name, "a node block is unreadable or names a node outside the mesh");
    return harmonics;
}

}  // namespace peer
