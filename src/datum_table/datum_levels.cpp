// Rows are read in file order and must come in ascending positions, as tides_datums writes
// them, so that a lookup is a binary search; a field is split at commas only (the table has no
// quoted text).
#include "datum_table/datum_levels.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "failures/file_failure.h"
#include "records/record_input.h"

namespace tides {

namespace {

std::string at_line(const std::string& path, long line) { return path + ":" + std::to_string(line) + ": "; }

// Splits at each comma, so n commas give n + 1 fields: "7,,3" gives "7", an empty field and "3",
// and an empty line gives one empty field. The fields are views into the caller's text and hold
// good only while that text does.
std::vector<std::string_view> split_fields(std::string_view line) {
    std::vector<std::string_view> fields;
    while (true) {
        const std::size_t comma = line.find(',');
        // Without a comma left, find gives npos and substr takes the whole rest, so the last field
        // is stored before the return below.
        fields.push_back(line.substr(0, comma));
        if (comma == std::string_view::npos) return fields;
        line.remove_prefix(comma + 1);
    }
}

}  // namespace

DatumLevels read_datum_levels(const std::string& path, ChartDatum datum) {
    // This descriptor serves only the checks on the path; the rows are read through RecordInput
    // further down.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileFailure(path + ": cannot be opened for reading: " + std::strerror(errno));
    struct stat status;
    // Opening a directory read-only succeeds, so it has to be told apart by its mode. A failing
    // fstat counts as not a directory and leaves the matter to the reading.
    const bool directory = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
    ::close(fd);
    if (directory) throw FileFailure(path + ": cannot be read: " + std::strerror(EISDIR));

    std::size_t column = 0;
    // The place of the level in a row: LAT is entry 7 of datum_columns, after 5 position fields,
    // so its column is 12.
    for (std::size_t c = 0; c < datum_columns.size(); ++c)
        if (datum_columns[c].name == chart_datum_name(datum)) column = datum_position_fields + c;
    DatumLevels levels;
    levels.path = path;
    RecordInput in(path);
    std::string_view line;
    // datums_header ends in the newline it is written with, which is dropped here for the
    // comparison with a line.
    const std::string_view header = datums_header.substr(0, datums_header.size() - 1);
    if (!in.next(line) || line != header)
        throw FileFailure(at_line(path, 1) + "expected the header of a datums.csv of tides_datums (" +
                          std::string(header) + "), found " + quoted(line));
    while (in.next(line)) {
        const long n = static_cast<long>(in.line());
        const auto fields = split_fields(line);
        const std::size_t expected = datum_position_fields + datum_columns.size();
        // The count must be exact, 5 + 14 = 19, before fields are taken by index below.
        if (fields.size() != expected)
            throw FileFailure(at_line(path, n) + "expected " + std::to_string(expected) + " fields, found " +
                              std::to_string(fields.size()));
        DatumLevelRow row;
        row.line = n;
        const std::string_view number = fields[0];
        const auto parsed = std::from_chars(number.data(), number.data() + number.size(), row.position);
        // from_chars stops at the first character that is no digit, so the end pointer is compared
        // as well: "12x" would otherwise read as 12.
        if (number.empty() || parsed.ec != std::errc() || parsed.ptr != number.data() + number.size() ||
            row.position < 1)
            throw FileFailure(at_line(path, n) + "expected a position number from 1, found " + quoted(number));
        // Equal positions are refused too, so a number has at most one row and the binary search
        // in level_of finds it.
        if (!levels.rows.empty() && row.position <= levels.rows.back().position)
            throw FileFailure(at_line(path, n) + "position " + std::to_string(row.position) + " comes after position " +
                              std::to_string(levels.rows.back().position) +
                              ": the rows must be in ascending positions");
        // Coordinates stay text because level_of compares them as written.
        row.lon = fields[1];
        row.lat = fields[2];
        const std::string_view value = fields[column];
        if (value.empty()) {
            row.level = std::numeric_limits<double>::quiet_NaN();
        } else {
            const auto read = std::from_chars(value.data(), value.data() + value.size(), row.level);
            // from_chars also accepts "nan" and "inf"; refusing them here means that a NaN level
            // comes only from a blank field.
            if (read.ec != std::errc() || read.ptr != value.data() + value.size() || !std::isfinite(row.level))
                throw FileFailure(at_line(path, n) + "expected a level in metres or nothing in " +
                                  std::string(chart_datum_name(datum)) + "_m, found " + quoted(value));
        }
        levels.rows.push_back(std::move(row));
    }
    return levels;
}

double DatumLevels::level_of(long number, const std::string& lon, const std::string& lat) const {
    // Finds the first row not below the number: with rows 1, 5 and 9, number 6 lands on 9, which
    // the next check refuses.
    const auto it = std::lower_bound(rows.begin(), rows.end(), number,
                                     [](const DatumLevelRow& row, long n) { return row.position < n; });
    if (it == rows.end() || it->position != number)
        throw FileFailure(path + ": has no row for position " + std::to_string(number) +
                          " (run tides_datums on the same positions)");
    // The comparison is of text, so "-69.70" does not match "-69.7" although the values are equal.
    if (it->lon != lon || it->lat != lat)
        throw FileFailure(at_line(path, it->line) + "position " + std::to_string(number) + " is at " + it->lon + "," +
                          it->lat + ", but the prediction has it at " + lon + "," + lat +
                          " (a datums.csv of another run)");
    return it->level;
}

}  // namespace tides
