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
    if (in.peek(count, text) != count) return false;
    // Pieces of the text that begin at record starts, each parsed by one task; the first row of
    // each follows from the line ends counted in the pieces before it.
    constexpr std::size_t piece_bytes = std::size_t{1} << 16;
    const std::size_t pieces = std::max<std::size_t>(1, std::min<std::size_t>(text.size() / piece_bytes, 64 * static_cast<std::size_t>(threads)));
    std::vector<std::size_t> begin(pieces + 1, text.size()), first_row(pieces + 1, 0);
    begin[0] = 0;
    for (std::size_t p = 1; p < pieces; ++p) {
        const std::size_t from = std::max(begin[p - 1], text.size() / pieces * p);
        const void* newline = from < text.size() ? std::memchr(text.data() + from, '\n', text.size() - from) : nullptr;
        begin[p] = newline == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(newline) - text.data()) + 1;
    }
    parallel_for(pieces, threads, [&](std::size_t p) {
        std::size_t records = 0;
        for (std::size_t at = begin[p]; at < begin[p + 1]; ++at) records += text[at] == '\n';
        if (begin[p + 1] > begin[p] && text[begin[p + 1] - 1] != '\n') ++records;  // the last, without a line end
        first_row[p + 1] = records;
    });
    for (std::size_t p = 0; p < pieces; ++p) first_row[p + 1] += first_row[p];
    rows.resize(static_cast<std::size_t>(count));
    std::atomic<bool> blank_separated{true};
    parallel_for(pieces, threads, [&](std::size_t p) {
        std::size_t r = first_row[p];
        for (std::size_t at = begin[p]; at < begin[p + 1] && blank_separated.load(std::memory_order_relaxed); ++r) {
            const void* newline = std::memchr(text.data() + at, '\n', begin[p + 1] - at);
            const std::size_t end = newline == nullptr ? begin[p + 1] : static_cast<std::size_t>(static_cast<const char*>(newline) - text.data());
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
