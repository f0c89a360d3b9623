// Where the tables of a tides.out lie when the file has exactly the layout tides_coastdata
// writes: six header lines, then per constituent a heading of four lines (empty, empty, " "
// and the name, empty) and one data line of 99 characters and a newline per position, the
// file ending with the last table's last line. Once the first table has given the count of
// positions, every line of the file has a place known by arithmetic, so the tables can be
// read in parts on several threads (results_source.h). Anything else (another heading, a line
// of another length, a carriage return, a name that is not the database's) gives no layout,
// and the sequential reader (run_files.h) reads the file instead and names what is wrong.
// Relies on POSIX pread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "predict_tool/run_files.h"

namespace tides::predict_tool {

inline constexpr std::size_t result_line_bytes = 100;  // 99 characters and the newline

struct ResultsLayout {
    std::size_t positions = 0;             // data lines per table
    std::vector<std::uint64_t> data_offset;  // per table, the byte offset of its first data line
    std::vector<long> first_line;          // per table, the number (from 1) of that line
};

// The layout of `path` when its headings and its first table have the shape above and name
// the database's constituents in order; the data lines of the other tables are not looked at
// here (fits_result_line checks each one as it is read).
std::optional<ResultsLayout> find_fixed_layout(const std::string& path, const std::vector<DatabaseConstituent>& database);

// The 100 bytes at `line` are 99 characters without a newline, then a newline.
bool fits_result_line(const char* line);

// A file opened for reading in parts at given offsets.
struct ReadOnlyFile {
    explicit ReadOnlyFile(const std::string& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    // Reads size bytes at offset into out, fewer only at the end of the file; the count read.
    std::size_t read_at(std::uint64_t offset, std::size_t size, char* out) const;
    std::uint64_t size = 0;
    std::string path;
    int fd = -1;
};

}  // namespace tides::predict_tool
