// Tables of records read as one free-form read each (node lines, element lines, positions),
// parsed in parallel when every record of the table is blank-separated: it holds its values separated by
// blanks and tabs (blank_tokens.h). The caller parses a record into a row and says whether it
// was blank-separated; when one was not, nothing is consumed and the caller reads the table record by
// record with the free-form reader, which then reports what is wrong exactly where it is.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "parallel/parallel_for.h"
#include "parse/blank_tokens.h"
#include "records/line_ends.h"
#include "records/record_input.h"

namespace tides {

// How a reader takes a table of one-read records: one free-form read after another, or first
// as a whole table of blank-separated records parsed on `threads` threads, falling back to the
// reads one by one at the first record that is not. Both give the same values and the same
// failures; a design chooses one.
struct TableReading {
    enum class Way { record_by_record, whole_table } way;
    int threads;  // for a whole table, at least 1

    static TableReading record_by_record() { return {Way::record_by_record, 1}; }
    static TableReading whole_table(int threads) { return {Way::whole_table, threads}; }
    bool whole() const { return way == Way::whole_table; }
};

// Parses the next `count` records into rows[0 .. count) with parse(record, row) -> bool and
// consumes them when every one was blank-separated; otherwise consumes nothing and returns false.
template <class Row, class Parse>
bool read_blank_records(RecordInput& in, std::int64_t count, std::vector<Row>& rows, Parse parse, int threads) {
    rows.clear();
    if (count <= 0) return true;
    std::string_view text;
    if (in.peek(count, text, threads) != count) return false;
    // Pieces of the text that begin at record starts, each parsed by one task.
    RecordPieces pieces;
    cut_into_records(text, threads, pieces);
    rows.resize(static_cast<std::size_t>(count));
    std::atomic<bool> blank_separated{true};
    parallel_for(pieces.count(), threads, [&](std::size_t p) {
        const std::size_t piece_end = pieces.begin[p + 1];
        std::size_t r = pieces.first_row[p];
        for (std::size_t at = pieces.begin[p]; at < piece_end && blank_separated.load(std::memory_order_relaxed); ++r) {
            const void* newline = std::memchr(text.data() + at, '\n', piece_end - at);
            const std::size_t end = newline == nullptr
                                        ? piece_end
                                        : static_cast<std::size_t>(static_cast<const char*>(newline) - text.data());
            std::string_view record = text.substr(at, end - at);
            at = end + 1;
            if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
            if (!parse(record, rows[r])) blank_separated = false;
        }
    });
    if (!blank_separated) return false;
    in.consume(count, text.size());
    return true;
}

}  // namespace tides
