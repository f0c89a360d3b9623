// The layout is checked from the headings and the first table alone, which is a small part
// of the file; the data lines of the later tables are each checked by their reader.
#include "predict_tool/fixed_layout.h"

#include <cstring>

#include "predict_tool/table_lines.h"
#include "records/read_only_file.h"
#include "results/results_layout.h"

namespace tides::predict_tool {

bool fits_data_line(const char* line) {
    return line[data_line_bytes - 1] == '\n' && std::memchr(line, '\n', data_line_bytes - 1) == nullptr;
}

namespace {

// Lines of the file from an offset, read in small parts, for the header and the headings.
struct LineCursor {
    const ReadOnlyFile& file;
    std::uint64_t offset;
    long number;  // of the last line handed out
    std::string part;
    // The next line without its newline; false at the end of the file or for a last line
    // without a newline, which the fixed layout does not have.
    bool next(std::string& line) {
        line.clear();
        while (true) {
            char buffer[256];
            const std::size_t got = file.read_at(offset, sizeof buffer, buffer);
            if (got == 0) return false;
            const void* newline = std::memchr(buffer, '\n', got);
            const std::size_t take = newline ? static_cast<const char*>(newline) - buffer : got;
            line.append(buffer, take);
            offset += take;
            if (newline) {
                ++offset;
                ++number;
                return line.find('\r') == std::string::npos;
            }
            if (line.size() > 4096) return false;
        }
    }
};

}  // namespace

std::optional<ResultsLayout> find_fixed_layout(const std::string& path,
                                               const std::vector<DatabaseConstituent>& database) {
    if (database.empty()) return std::nullopt;
    const ReadOnlyFile file(path);
    LineCursor cursor{file, 0, 0, {}};
    std::string line;
    for (std::size_t k = 1; k <= results_header_records; ++k)
        if (!cursor.next(line) ||
            (k == results_header_mark_record && line.find(results_header_mark) == std::string::npos))
            return std::nullopt;
    ResultsLayout layout;
    for (std::size_t table = 0; table < database.size(); ++table) {
        if (!cursor.next(line) || !line.empty() || !cursor.next(line) || !line.empty()) return std::nullopt;
        if (!cursor.next(line) || line.size() < 2 || line[0] != ' ') return std::nullopt;
        if (trim_blanks(std::string_view(line).substr(heading_name_columns.first - 1, heading_name_columns.width())) !=
            database[table].name)
            return std::nullopt;
        if (!cursor.next(line) || !line.empty()) return std::nullopt;
        layout.data_offset.push_back(cursor.offset);
        layout.first_line.push_back(cursor.number + 1);
        if (table == 0) {
            // Count the first table's lines, checking each, up to the empty line or the end.
            std::vector<char> part(data_line_bytes * 4096);
            std::uint64_t at = cursor.offset;
            bool ended = false;
            while (!ended) {
                const std::size_t got = file.read_at(at, part.size(), part.data());
                std::size_t used = 0;
                while (true) {
                    if (used == got) {
                        ended = got < part.size();
                        break;
                    }
                    if (part[used] == '\n') {
                        ended = true;
                        break;
                    }
                    if (got - used < data_line_bytes) {
                        if (got < part.size()) return std::nullopt;  // a short last line
                        break;
                    }
                    if (!fits_data_line(part.data() + used)) return std::nullopt;
                    used += data_line_bytes;
                    ++layout.positions;
                }
                at += used;
            }
            if (layout.positions == 0) return std::nullopt;
        }
        cursor.offset = layout.data_offset[table] + layout.positions * data_line_bytes;
        cursor.number = layout.first_line[table] + static_cast<long>(layout.positions) - 1;
        if (cursor.offset > file.size) return std::nullopt;
    }
    if (cursor.offset != file.size) return std::nullopt;
    return layout;
}

}  // namespace tides::predict_tool
