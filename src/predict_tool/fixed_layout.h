// Where the tables of a tides.out lie when the file has exactly the layout tides_coastdata
// writes (results/results_layout.h), the file ending with the last table's last line. Once
// the first table has given the count of positions, every line of the file has a place known
// by arithmetic, so the tables can be read in parts on several threads (position_batches.h).
// Anything else (another heading, a line of another length, a carriage return, a name that is
// not the database's) gives no layout, and the sequential reader (sequential_results.h) reads
// the file instead and names what is wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "predict_tool/database_constituents.h"

namespace tides::predict_tool {

struct ResultsLayout {
    std::size_t positions = 0;               // data lines per table
    std::vector<std::uint64_t> data_offset;  // per table, the byte offset of its first data line
    std::vector<long> first_line;            // per table, the number (from 1) of that line
};

// The layout of `path` when its headings and its first table have the shape above and name
// the database's constituents in order; the data lines of the other tables are not looked at
// here (fits_data_line checks each one as it is read).
std::optional<ResultsLayout> find_fixed_layout(const std::string& path,
                                               const std::vector<DatabaseConstituent>& database);

// The data_line_bytes at `line` are a data line's characters without a newline, then a newline.
bool fits_data_line(const char* line);

}  // namespace tides::predict_tool
