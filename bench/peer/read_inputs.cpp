// Reading the positions and the mesh for the peer. Each file is mapped into memory; its lines
// are cut into pieces at line ends, and the pieces are parsed by all threads at once with
// std::from_chars. Node and element lines carry their own numbers, so a piece needs nothing
// from the pieces before it. Separators are blanks, tabs and commas; no Fortran D exponents.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mapped_file.h"
#include "parallel.h"
#include "peer.h"

namespace peer {

// Ends the process with status 1 and never returns, so callers use their values after a check
// without another branch. Locals of the callers are not destroyed; the system reclaims their
// mappings.
void fail(const std::string& file, const std::string& what) {
    std::fprintf(stderr, "peer: %s: %s\n", file.c_str(), what.c_str());
    std::exit(1);
}

MappedFile::MappedFile(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) fail(name, std::strerror(errno));
    size_ = static_cast<std::size_t>(st.st_size);
    // mmap refuses a length of zero, so an empty file gets no mapping and the destructor and
    // drop() both test size_ before touching one.
    if (size_ > 0) {
        void* map = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map == MAP_FAILED) fail(name, std::strerror(errno));
        data_ = static_cast<const char*>(map);
        ::madvise(map, size_, MADV_SEQUENTIAL);
    } else {
        // A non-null pointer keeps begin() equal to end() and valid for the line helpers, so an
        // empty file simply fails at the reader's first take().
        data_ = "";
    }
    dropped_ = data_;
    ::close(fd);
}

MappedFile::~MappedFile() {
    if (size_ > 0) ::munmap(const_cast<char*>(data_), size_);
}

void MappedFile::drop(const char* until) {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t from = static_cast<std::size_t>(dropped_ - data_);
    // Rounded down to a page boundary, because the page holding `until` may still have unparsed
    // text: with 4096-byte pages, an offset of 10000 gives 8192. This also keeps dropped_
    // page-aligned, as madvise requires.
    const std::size_t to = static_cast<std::size_t>(until - data_) / page * page;
    if (size_ == 0 || to <= from) return;
    ::madvise(const_cast<char*>(dropped_), to - from, MADV_DONTNEED);
    // The range stays mapped; the next call starts here, so no page is given back twice.
    dropped_ = data_ + to;
}

Positions read_positions(const std::string& name) {
    const MappedFile file(name);
    const char* p = file.begin();
    const char* end = file.end();
    long long nout = 0;
    if (!take(p, end, nout)) fail(name, "line 1: no count of positions");
    if (nout < 0) nout = 0;
    p = next_line(p, end);
    Positions positions;
    // Sized before the threads start, so each one writes its own elements in place and no vector
    // grows during parsing.
    positions.x.resize(static_cast<std::size_t>(nout));
    positions.y.resize(static_cast<std::size_t>(nout));
    std::atomic<bool> bad{false};
    std::atomic<std::size_t> parsed{0};
    const std::vector<Piece> pieces = cut_into_pieces(p, end, piece_count());
    parallel_pieces(pieces.size(), 1, [&](std::size_t first, std::size_t last) {
        for (std::size_t c = first; c < last; ++c) {
            // The line number within the cut text is the position's index, so pieces can finish in
            // any order.
            std::size_t i = pieces[c].first_line;
            const std::size_t first_i = i;
            for (const char* q = pieces[c].begin; q < pieces[c].end && i < positions.x.size(); ++i) {
                // take() does not skip a newline, so a line with one number fails here instead of
                // borrowing from the next line.
                if (!take(q, end, positions.x[i]) || !take(q, end, positions.y[i])) bad = true;
                q = next_line(q, end);
            }
            parsed += i - first_i;
        }
    });
    // Lines beyond the count are ignored, but too few are an error: a count of 3 with two lines
    // leaves parsed at 2.
    if (bad || parsed < positions.x.size()) fail(name, "a position line is missing or unreadable");
    return positions;
}

Mesh read_mesh(const std::string& name) {
    const MappedFile file(name);
    const char* end = file.end();
    const char* p = next_line(file.begin(), end);  // the title
    long long ne = 0, np = 0;
    if (!take(p, end, ne) || !take(p, end, np) || ne < 0 || np < 0) fail(name, "line 2: no element and node counts");
    p = next_line(p, end);

    // Node numbers are taken to run up to the node count, which is what the tool's capacities
    // and the database's blocks assume.
    Mesh mesh;
    // One more than the count, since node numbers start at 1 and index the vectors directly.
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
                    if (!take(q, end, jki) || !take(q, end, x) || !take(q, end, y) || jki < 1 || jki > np)
                        bad = true;
                    else
                        mesh.x[jki] = x, mesh.y[jki] = y;
                } else if (line < static_cast<std::size_t>(np + ne)) {
                    // nhy is read only to step over its column.
                    long long nhy = 0, n[3] = {0, 0, 0};
                    if (!take(q, end, jki) || !take(q, end, nhy) || !take(q, end, n[0]) || !take(q, end, n[1]) ||
                        !take(q, end, n[2]) || jki < 1 || jki > ne) {
                        bad = true;
                    } else {
                        for (int s = 0; s < 3; ++s) {
                            if (n[s] < 1 || n[s] > np)
                                bad = true;
                            else
                                mesh.nodes[3 * (jki - 1) + s] = static_cast<std::int32_t>(n[s]);
                        }
                    }
                } else {
                    // Leaves this piece only; a later piece stops likewise at its first line.
                    break;
                }
                q = next_line(q, end);
            }
        }
    });
    // Threads only set the flag; it is tested once they have all joined.
    if (bad) fail(name, "a node or element line is unreadable or out of range");
    return mesh;
}

}  // namespace peer
