// The file streams through record by record: its tables come constituent by constituent, and
// each chosen position's components are stored as its line goes by (6 doubles per constituent
// and position). The file's size tells the count of positions before the first table is
// through, so the stores are claimed once instead of growing.
#include "predict_tool/sequential_results.h"

#include <algorithm>
#include <filesystem>

#include "failures/file_failure.h"
#include "predict_tool/run_file_input.h"
#include "predict_tool/table_lines.h"
#include "results/results_layout.h"

namespace tides::predict_tool {

namespace {

const std::string run_again = ": run tides_coastdata again";

// Names the record read last, so a refusal must be thrown before the next record is taken.
std::string where(const RecordInput& in) { return in.name() + ":" + std::to_string(in.line()); }

}  // namespace

namespace {

// The chosen numbers as sorted, disjoint ranges, walked in ascending order.
struct Chooser {
    // After construction these are ascending, disjoint and not even adjacent; chosen() and the
    // count of expected positions both rely on that.
    std::vector<PositionRange> ranges;
    std::size_t at = 0;
    explicit Chooser(std::vector<PositionRange> r) : ranges(std::move(r)) {
        std::sort(ranges.begin(), ranges.end(), [](auto& x, auto& y) { return x.first < y.first; });
        std::vector<PositionRange> merged;
        for (const auto& q : ranges) {
            // The + 1 joins neighbours as well as overlaps: 5-9, 1-3 and 4-6 sort to 1-3, 4-6, 5-9
            // and become the single range 1-9. The max keeps the longer end when one range lies
            // inside another.
            if (!merged.empty() && q.first <= merged.back().last + 1)
                merged.back().last = std::max(merged.back().last, q.last);
            else
                merged.push_back(q);
        }
        ranges = merged;
    }
    // Needed before each table, because position numbers start from 1 again while the cursor only
    // moves forward.
    void restart() { at = 0; }
    bool chosen(long n) {  // n ascending between restarts
        // No ranges means no restriction, not an empty choice.
        if (ranges.empty()) return true;
        while (at < ranges.size() && ranges[at].last < n) ++at;
        // Once the ranges are used up, no later position is chosen.
        return at < ranges.size() && ranges[at].first <= n;
    }
};

}  // namespace

PositionTable read_results(const std::string& path, const std::vector<DatabaseConstituent>& database,
                           const std::vector<bool>& keep, const std::vector<PositionRange>& chosen,
                           UnshownFields* unshown) {
    RecordInput in;
    open_records(in, path, run_first);
    std::string_view line;
    bool header = true;
    // Stops early when the file ends or the mark is missing; otherwise it leaves the reader just
    // before the first table's heading.
    for (std::size_t k = 1; k <= results_header_records && header; ++k) {
        header = in.next(line);
        if (header && k == results_header_mark_record)
            header = line.find(results_header_mark) != std::string_view::npos;
    }
    if (!header)
        throw FileFailure(path + ": no results header; is this the output of tides_coastdata?" +
                          std::string(run_first));

    PositionTable t;
    t.nhc = static_cast<std::size_t>(std::count(keep.begin(), keep.end(), true));
    Chooser chooser(chosen);
    std::error_code size_error;
    // With the error code a failure here does not throw; it only skips the reservation, and the
    // stores then grow as rows arrive.
    const auto bytes = std::filesystem::file_size(path, size_error);
    if (!size_error && !database.empty()) {
        // Only an estimate, since headings count as data and lines may have another length;
        // nothing later relies on it. The empty check above keeps the division from being by zero.
        std::size_t expected = static_cast<std::size_t>(bytes / data_line_bytes / database.size()) + 1;
        if (!chosen.empty()) {
            std::size_t count = 0;
            // Counted over the merged ranges, so a position given twice is reserved once.
            for (const auto& r : chooser.ranges) count += static_cast<std::size_t>(r.last - r.first + 1);
            expected = std::min(expected, count);
        }
        for (QuantityComponents& q : t.quantities) {
            q.a.reserve(expected * t.nhc);
            q.b.reserve(expected * t.nhc);
        }
    }
    std::size_t table = 0, kept = 0;
    // Here, as at the end of each table, one record has already been read: the empty record that
    // ends a table is also the first of the next heading.
    bool more = in.next(line);
    while (more) {
        // Heading: empty, empty, " " and the name, empty.
        bool heading =
            line.empty() && in.next(line) && line.empty() && in.next(line) && line.size() >= 2 && line[0] == ' ';
        // Kept as a string of its own, since line moves on to the next record before the name is
        // compared.
        const std::string name(
            heading ? trim_blanks(line.substr(heading_name_columns.first - 1, heading_name_columns.width()))
                    : std::string_view());
        heading = heading && in.next(line) && line.empty();
        if (!heading) throw FileFailure(where(in) + ": expected the heading of a constituent table" + run_again);
        // Must come before database[table] and keep[table] are indexed.
        if (table >= database.size())
            throw FileFailure(path + ": more constituent tables than the " + std::to_string(database.size()) +
                              " constituents of coastdata.tdb" + run_again);
        if (name != database[table].name)
            throw FileFailure(path + ": table " + std::to_string(table + 1) + " is for \"" + name +
                              "\", but coastdata.tdb names constituent " + std::to_string(table + 1) + " \"" +
                              database[table].name + "\"" + run_again);
        const bool kept_table = keep[table];
        chooser.restart();
        std::size_t n = 0, slot = 0;
        while ((more = in.next(line)) && !line.empty()) {
            ++n;
            // Checked before the row is used, so that slot stays within the coordinates stored
            // from the first table.
            if (table > 0 && n > t.total)
                throw FileFailure(where(in) + ": table " + std::to_string(table + 1) + " holds more than the " +
                                  std::to_string(t.total) + " positions of the first" + run_again);
            // A position left out still counts in n but takes no slot, and its line is not parsed.
            if (!chooser.chosen(static_cast<long>(n))) continue;
            TableLine row;
            if (const auto bad = parse_table_line(line, row))
                throw FileFailure(field_refusal(path, in.line(), *bad, n));
            // Noted from the first table only, because later tables must repeat the same
            // coordinate text.
            if (unshown && table == 0 && row.unshown_coordinate)
                unshown->add(path, in.line(), n, row.unshown_coordinate->field, row.unshown_coordinate->text, {});
            if (unshown && kept_table && row.unshown_value)
                unshown->add(path, in.line(), n, row.unshown_value->field, row.unshown_value->text,
                             database[table].name);
            // The first table settles which position each slot stands for, even when its
            // constituent is not kept; later tables are compared with it as text, not as numbers.
            if (table == 0) {
                t.numbers.push_back(static_cast<long>(n));
                t.lon.emplace_back(row.lon);
                t.lat.emplace_back(row.lat);
            } else if (row.lon != t.lon[slot] || row.lat != t.lat[slot]) {
                throw FileFailure(elsewhere_refusal(path, in.line(), n));
            }
            if (kept_table) {
                // The first table grows the stores row by row, as the count of positions is not
                // known yet. If it is not kept, the first kept table does this instead, and later
                // ones find the room already there.
                if (table == 0 || t.elevation().a.size() < (slot + 1) * t.nhc) t.resize_components(slot + 1);
                store_components(t, slot, kept, row);
            }
            ++slot;
        }
        if (table == 0) {
            t.total = n;
            // Possible only now, when the first table has given the total.
            refuse_positions_beyond(chosen, t.total, path);
        } else if (n != t.total) {
            throw FileFailure(path + ": table " + std::to_string(table + 1) + " holds " + std::to_string(n) +
                              " positions, the first " + std::to_string(t.total) + run_again);
        }
        // The column among kept constituents, which lags behind table: with keep = {false, true,
        // true}, tables 1 and 2 go to columns 0 and 1.
        if (kept_table) ++kept;
        ++table;
    }
    if (table == 0)
        throw FileFailure(path + ": no constituent table (no position in tides.in, or a run that ended early)");
    // Only too few tables can get here, as one too many is refused at its heading.
    if (table != database.size())
        throw FileFailure(path + ": " + std::to_string(table) + " constituent tables, but coastdata.tdb lists " +
                          std::to_string(database.size()) + " constituents" + run_again);
    // Nothing read here tells which positions drew the warning, so all start unmarked.
    t.outside.assign(t.numbers.size(), 0);
    return t;
}

void refuse_positions_beyond(const std::vector<PositionRange>& chosen, std::size_t total, const std::string& path) {
    // The max names the first missing position of a range: with a total of 100, 90-120 gives 101
    // and 150-160 gives 150.
    for (const auto& r : chosen)
        if (static_cast<std::size_t>(r.last) > total)
            throw FileFailure("--positions: position " +
                              std::to_string(std::max<long>(r.first, static_cast<long>(total) + 1)) + " is not in " +
                              path + ", which has " + std::to_string(total));
}

}  // namespace tides::predict_tool
