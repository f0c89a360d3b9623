// The count is the first value of its line, separated by blanks or commas from anything after
// it; the constituent lines follow it at once, and the node blocks after them are not read.
#include "predict_tool/database_constituents.h"

#include <charconv>

#include "failures/file_failure.h"
#include "input/constituent_database.h"
#include "predict_tool/run_file_input.h"
#include "predict_tool/table_lines.h"

namespace tides::predict_tool {

namespace {

// Reads the head of the constituent database: a count, then that many fixed-column lines, each
// turned into one DatabaseConstituent. The first line that does not fit ends the reading with a
// FileFailure, so a returned list is complete and in file order. Column numbers count from 1, in
// the messages as in the layout.
std::string columns_text(Columns c) { return "columns " + std::to_string(c.first) + "-" + std::to_string(c.last); }

}  // namespace

std::vector<DatabaseConstituent> read_database_header(const std::string& path) {
    RecordInput in;
    open_records(in, path);
    const auto where = [&] { return path + ":" + std::to_string(in.line()); };
    std::string_view line;
    if (!in.next(line)) throw FileFailure(path + ": empty, expected the constituent count");
    std::string_view count_text = trim_blanks(line);
    // Without a separator find_first_of gives npos, and the whole text is the count.
    count_text = count_text.substr(0, count_text.find_first_of(" ,\t"));
    long nhc = 0;
    const auto [end, error] = std::from_chars(count_text.data(), count_text.data() + count_text.size(), nhc);
    // The upper bound stops a misread number from asking for an absurd count of lines. Zero is
    // accepted and gives an empty list.
    if (error != std::errc() || end != count_text.data() + count_text.size() || nhc < 0 || nhc > 100000)
        throw FileFailure(where() + ": expected the constituent count, found \"" + std::string(trim_blanks(line)) +
                          "\"");
    std::vector<DatabaseConstituent> out;
    for (long k = 1; k <= nhc; ++k) {
        if (!in.next(line))
            throw FileFailure(path + ": ended before constituent line " + std::to_string(k) + " of " +
                              std::to_string(nhc));
        DatabaseConstituent c;
        c.line = static_cast<long>(in.line());
        std::string what;
        // The chain stops at the first field that fails, so the message names the leftmost test
        // that did not pass.
        if (!fixed_field(line, frequency_columns, c.freq))
            what = "a frequency in " + columns_text(frequency_columns);
        else if (!fixed_field(line, nodal_factor_columns, c.nfact))
            what = "a nodal factor in " + columns_text(nodal_factor_columns);
        else if (!fixed_field(line, equilibrium_argument_columns, c.eqarg))
            what = "an equilibrium argument in " + columns_text(equilibrium_argument_columns);
        // substr throws when it starts beyond the end of the line, so a line too short for the
        // name column is left with an empty name, refused just below.
        if (line.size() >= constituent_name_columns.first)
            c.name = std::string(
                trim_blanks(line.substr(constituent_name_columns.first - 1, constituent_name_columns.width())));
        // A number already found wrong keeps its message; the missing name is reported only when
        // the numbers were read.
        if (what.empty() && c.name.empty()) what = "a name in " + columns_text(constituent_name_columns);
        if (!what.empty())
            throw FileFailure(where() + ": expected " + what + " (constituent " + std::to_string(k) + ")");
        out.push_back(c);
    }
    return out;
}

}  // namespace tides::predict_tool
