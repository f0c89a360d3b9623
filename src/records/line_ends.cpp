// Counting and cutting at line ends on the thread pool (parallel/parallel_for.h).
#include "records/line_ends.h"

#include <algorithm>
#include <cstring>

#include "parallel/parallel_for.h"

namespace tides {

namespace {

// Pieces of about this many bytes, enough to pay for a task, and no more than a few per thread
// beyond what balancing needs.
constexpr std::size_t piece_bytes = std::size_t{1} << 16;

std::size_t pieces_for(std::size_t bytes, int threads) {
    return std::max<std::size_t>(1, std::min<std::size_t>(bytes / piece_bytes, 64 * static_cast<std::size_t>(threads)));
}

}  // namespace

std::size_t count_line_ends(std::string_view text) {
    // Whole blocks are summed in byte-wide counters over a fixed length, which the compiler
    // turns into compares of whole vectors; a counter of a block of 240 cannot overflow.
    constexpr std::size_t block = 240;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    std::size_t ends = 0;
    for (; end - p >= static_cast<std::ptrdiff_t>(block); p += block) {
        unsigned char in_block = 0;
        for (std::size_t i = 0; i < block; ++i) in_block += p[i] == '\n';
        ends += in_block;
    }
    for (; p != end; ++p) ends += *p == '\n';
    return ends;
}

std::size_t after_line_end(std::string_view text, std::int64_t k, int threads, std::int64_t& ends) {
    const std::size_t pieces = pieces_for(text.size(), threads);
    const std::size_t step = text.size() / pieces;
    std::vector<std::size_t> counts(pieces);
    auto piece = [&](std::size_t p) {
        const std::size_t from = p * step, to = p + 1 == pieces ? text.size() : from + step;
        return text.substr(from, to - from);
    };
    parallel_for(pieces, threads, [&](std::size_t p) { counts[p] = count_line_ends(piece(p)); });
    std::int64_t before = 0;
    for (std::size_t p = 0; p < pieces; ++p) {
        const auto in_piece = static_cast<std::int64_t>(counts[p]);
        if (before + in_piece >= k) {
            const std::string_view found = piece(p);
            std::size_t at = 0;
            for (std::int64_t left = k - before; left > 0; --left) {
                at = static_cast<std::size_t>(
                         static_cast<const char*>(std::memchr(found.data() + at, '\n', found.size() - at)) -
                         found.data()) +
                     1;
            }
            ends = k;
            return p * step + at;
        }
        before += in_piece;
    }
    ends = before;
    return std::string_view::npos;
}

void cut_into_records(std::string_view text, int threads, RecordPieces& pieces) {
    const std::size_t count = pieces_for(text.size(), threads);
    pieces.begin.assign(count + 1, text.size());
    pieces.first_row.assign(count + 1, 0);
    pieces.begin[0] = 0;
    for (std::size_t p = 1; p < count; ++p) {
        const std::size_t from = std::max(pieces.begin[p - 1], text.size() / count * p);
        const void* newline = from < text.size() ? std::memchr(text.data() + from, '\n', text.size() - from) : nullptr;
        pieces.begin[p] = newline == nullptr
                              ? text.size()
                              : static_cast<std::size_t>(static_cast<const char*>(newline) - text.data()) + 1;
    }
    parallel_for(count, threads, [&](std::size_t p) {
        const std::string_view piece = text.substr(pieces.begin[p], pieces.begin[p + 1] - pieces.begin[p]);
        std::size_t records = count_line_ends(piece);
        if (!piece.empty() && piece.back() != '\n') ++records;  // the last, without a line end
        pieces.first_row[p + 1] = records;
    });
    for (std::size_t p = 0; p < count; ++p) pieces.first_row[p + 1] += pieces.first_row[p];
}

}  // namespace tides
