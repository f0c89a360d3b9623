// Line ends of text already in memory, found in parallel: the text is cut into pieces, each
// counted by one task with a loop the compiler vectorises, and only the one piece that holds
// the line end sought is looked at a second time. The counts are the same whatever the number of
// threads, so the records found are too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tides {

// Number of '\n' in `text`.
std::size_t count_line_ends(std::string_view text);

// The offset just past the k-th '\n' of `text` (k >= 1), found on `threads` threads; when
// `text` holds fewer, npos, and `ends` gets how many it holds.
std::size_t after_line_end(std::string_view text, std::int64_t k, int threads, std::int64_t& ends);

// `text` cut into pieces that each begin at a record start, for parallel work over its
// records: piece p is text[begin[p], begin[p + 1]) and its first record is record first_row[p]
// (from 0) of the text; a last record without a line end counts as one.
struct RecordPieces {
    std::vector<std::size_t> begin;
    std::vector<std::size_t> first_row;
    std::size_t count() const { return begin.size() - 1; }
};
void cut_into_records(std::string_view text, int threads, RecordPieces& pieces);

}  // namespace tides
