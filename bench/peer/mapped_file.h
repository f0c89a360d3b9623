// A whole input file mapped read-only into memory for the peer, and the line helpers its readers
// share: the end of a line, the next line, the next number of a line with std::from_chars, and
// the cutting of a text into pieces at line ends, each knowing the number of its first line, so
// that all threads parse at once. `drop` gives back the pages of a range already parsed.
#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "parallel.h"

namespace peer {

class MappedFile {
public:
    explicit MappedFile(const std::string& name);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const char* begin() const { return data_; }
    const char* end() const { return data_ + size_; }
    // Unmaps the whole pages within [data, until): what the reader has finished with.
    void drop(const char* until);

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    const char* dropped_ = nullptr;
};

inline const char* line_end(const char* p, const char* end) {
    const void* newline = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    return newline ? static_cast<const char*>(newline) : end;
}

inline const char* next_line(const char* p, const char* end) {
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

// Cuts [begin, end) into about `count` pieces at line ends: the line ends of equal byte ranges
// are counted on all threads, then each range is moved to its first line start. `lines`, when
// given, receives the number of lines in [begin, end); without it a single piece is cut
// without counting.
inline std::vector<Piece> cut_into_pieces(const char* begin, const char* end, std::size_t count,
                                          std::size_t* lines = nullptr) {
    const std::size_t size = static_cast<std::size_t>(end - begin);
    count = std::max<std::size_t>(1, std::min(count, size / 4096 + 1));
    if (count == 1 && !lines) return {{begin, end, 0}};  // one thread: nothing to count
    std::vector<std::size_t> newlines(count + 1, 0);
    auto range_start = [&](std::size_t c) { return begin + size * c / count; };
    parallel_pieces(count, 1, [&](std::size_t first, std::size_t last) {
        for (std::size_t c = first; c < last; ++c)
            newlines[c + 1] = std::count(range_start(c), range_start(c + 1), '\n');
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
    if (lines) *lines = before + (end > begin && end[-1] != '\n' ? 1 : 0);
    return pieces;
}

// Pieces enough to balance the threads' loads; one for one thread, which then counts nothing.
inline std::size_t piece_count(std::size_t per_thread = 8) {
    return thread_count() == 1 ? 1 : per_thread * thread_count();
}

}  // namespace peer
