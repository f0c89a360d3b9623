// Reading the database for the peer: the header (the constituent count and names), then the
// node blocks front to back, only as far as the block of the highest node in use. The blocks
// are taken a window of lines at a time: the line ends of the window's pieces are counted on
// all threads, which numbers every line, then the pieces are parsed on all threads, only the
// lines of the nodes in use, each pair of amplitude and phase turned into a phasor in place.
// The pages of a finished window are given back before the next one is read.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "mapped_file.h"
#include "parallel.h"
#include "peer.h"

namespace peer {

namespace {

constexpr std::size_t lines_per_block = 3;

}  // namespace

Harmonics read_harmonics(const std::string& name, const NodesInUse& in_use) {
    MappedFile file(name);
    const char* end = file.end();
    const char* p = file.begin();
    Harmonics harmonics;
    if (!take(p, end, harmonics.nhc) || harmonics.nhc < 0 || harmonics.nhc > 64)
        fail(name, "line 1: no constituent count");
    p = next_line(p, end);
    for (int k = 0; k < harmonics.nhc; ++k) {
        if (p == end) fail(name, "fewer constituent lines than its count");
        std::string line(p, line_end(p, end));
        line.resize(57, ' ');
        harmonics.names.push_back(line.substr(47, 10));
        p = next_line(p, end);
    }
    p = next_line(p, end);  // the node count of the database, not needed

    const std::size_t nhc = static_cast<std::size_t>(harmonics.nhc);
    // Unset, so that each page is first touched by the thread that parses into it.
    harmonics.phasors.reset(new float[6 * nhc * in_use.count]);
    const std::size_t lines_wanted = lines_per_block * static_cast<std::size_t>(in_use.last);
    const std::size_t threads = thread_count();
    const std::size_t window = std::max<std::size_t>(std::size_t{8} << 20, threads * (std::size_t{2} << 20));
    constexpr float degrees = 3.14159265f / 180.0f;
    std::atomic<std::int64_t> bad_node{0};
    std::atomic<bool> bad{false};
    std::size_t lines_before = 0;  // lines of node blocks before the window
    while (lines_before < lines_wanted && p < end) {
        const char* window_end = static_cast<std::size_t>(end - p) <= window ? end : next_line(p + window, end);
        // The lines that the pieces walk: all of the window's, or as many as are wanted.
        std::atomic<std::size_t> window_lines{0};
        const std::vector<Piece> pieces = cut_into_pieces(p, window_end, piece_count(4));
        parallel_pieces(pieces.size(), 1, [&](std::size_t first, std::size_t last) {
            for (std::size_t c = first; c < last; ++c) {
                const std::size_t first_line = lines_before + pieces[c].first_line;
                std::size_t line = first_line;
                for (const char* q = pieces[c].begin; q < pieces[c].end && line < lines_wanted; ++line) {
                    const std::size_t node = line / lines_per_block + 1, record = line % lines_per_block;
                    const std::int32_t slot = in_use.slot[node];
                    if (slot < 0) {
                        q = next_line(q, end);
                        continue;
                    }
                    const char* e = line_end(q, end);
                    if (record == 0) {
                        long long m = 0;
                        if (!take(q, e, m))
                            bad = true;
                        else if (m != static_cast<long long>(node))
                            bad_node = static_cast<std::int64_t>(node);
                    }
                    float* out = harmonics.phasors.get() + 6 * nhc * static_cast<std::size_t>(slot) + 2 * record;
                    for (std::size_t k = 0; k < nhc; ++k) {
                        float amplitude = 0, phase = 0;
                        if (!take(q, e, amplitude) || !take(q, e, phase)) bad = true;
                        const float radians = phase * degrees;
                        out[6 * k] = amplitude * std::cos(radians);
                        out[6 * k + 1] = amplitude * std::sin(radians);
                    }
                    q = e == end ? end : e + 1;
                }
                window_lines += line - first_line;
            }
        });
        lines_before += window_lines;
        file.drop(window_end);
        p = window_end;
    }
    if (bad) fail(name, "a node block of a node in use is unreadable");
    if (bad_node != 0) fail(name, "the block of node " + std::to_string(bad_node.load()) + " carries another number");
    if (lines_before < lines_wanted) {
        fail(name, "ends before the block of node " + std::to_string(in_use.last));
    }
    return harmonics;
}

}  // namespace peer
