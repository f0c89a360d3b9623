// Readers of the run's files. This reader of tides.out streams it line by line: its tables come
// constituent by constituent, and each chosen position's components are stored as its line
// goes by (6 doubles per constituent and position). It reads a file that is not in the fixed
// layout, and names the first faulty line of one that the parallel reader cannot take.
#include "predict_tool/run_files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "predict_tool/line_reader.h"
#include "predict_tool/result_rows.h"

namespace tides::predict_tool {

namespace {

const std::string run_first = " (run tides_coastdata in this directory first)";
const std::string run_again = ": run tides_coastdata again";

std::string where(const LineReader& in) { return in.path() + ":" + std::to_string(in.number()); }

}  // namespace

// Takes the count from the first line, then exactly that many lines of fixed columns; lines after
// them are not read. A count of 0 gives an empty list.
std::vector<DatabaseConstituent> read_database_header(const std::string& path) {
    LineReader in(path);
    std::string_view line;
    if (!in.next(line)) throw FileFailure(path + ": empty, expected the constituent count");
    // The count is the first value of its line; values may be separated by blanks or commas.
    std::string_view count_text = trim_blanks(line);
    // Without a separator find_first_of gives npos and the whole text stays. "8, 2" leaves "8"; an
    // empty line leaves nothing, which from_chars refuses.
    count_text = count_text.substr(0, count_text.find_first_of(" ,\t"));
    long nhc = 0;
    const auto [end, error] = std::from_chars(count_text.data(), count_text.data() + count_text.size(), nhc);
    // The test on `end` refuses a number with something stuck to it, such as "8x".
    if (error != std::errc() || end != count_text.data() + count_text.size() || nhc < 0 || nhc > 100000)
        throw FileFailure(where(in) + ": expected the constituent count, found \"" + std::string(trim_blanks(line)) + "\"");
    std::vector<DatabaseConstituent> out;
    for (long k = 1; k <= nhc; ++k) {
        if (!in.next(line))
            throw FileFailure(path + ": ended before constituent line " + std::to_string(k) + " of " + std::to_string(nhc));
        DatabaseConstituent c;
        c.line = in.number();
        const char* what = nullptr;
        // The chain stops at the first field that does not read, so the message names the leftmost
        // bad number.
        if (!fixed_field(line, 1, 21, c.freq)) what = "a frequency in columns 1-21";
        else if (!fixed_field(line, 22, 32, c.nfact)) what = "a nodal factor in columns 22-32";
        else if (!fixed_field(line, 33, 45, c.eqarg)) what = "an equilibrium argument in columns 33-45";
        // The length is tested first because substr throws when its start lies past the end of the
        // line; a short line leaves the name empty and is refused below.
        if (line.size() > 47) c.name = std::string(trim_blanks(line.substr(47, 10)));
        if (!what && c.name.empty()) what = "a name in columns 48-57";
        if (what) throw FileFailure(where(in) + ": expected " + what + " (constituent " + std::to_string(k) + ")");
        out.push_back(c);
    }
    return out;
}

namespace {

// The chosen numbers as sorted, disjoint ranges, walked in ascending order.
struct Chooser {
    std::vector<PositionRange> ranges;
    std::size_t at = 0;
    // Ranges that overlap or adjoin become one: 5-9, 1-3 and 4-4 sort to 1-3, 4-4, 5-9 and merge
    // to 1-9. Without the merge a position given twice would be counted twice in the estimate of
    // read_results.
    explicit Chooser(std::vector<PositionRange> r) : ranges(std::move(r)) {
        std::sort(ranges.begin(), ranges.end(), [](auto& x, auto& y) { return x.first < y.first; });
        std::vector<PositionRange> merged;
        for (const auto& q : ranges) {
            if (!merged.empty() && q.first <= merged.back().last + 1) merged.back().last = std::max(merged.back().last, q.last);
            else merged.push_back(q);
        }
        ranges = merged;
    }
    void restart() { at = 0; }
    // `at` only moves forward, so a table costs one pass over the ranges, and restart must be
    // called before n goes back to 1. With ranges 2-3 and 7-8, n = 4 moves to the second range and
    // is not chosen, since 7 > 4.
    bool chosen(long n) {  // n ascending between restarts
        if (ranges.empty()) return true;
        while (at < ranges.size() && ranges[at].last < n) ++at;
        return at < ranges.size() && ranges[at].first <= n;
    }
};

}  // namespace

// The first table sets the numbers, the coordinates and the total; each later one is held to them.
// Lines of positions not chosen are counted but not parsed. `keep` needs a flag for each
// constituent of `database`.
PositionTable read_results(const std::string& path, const std::vector<DatabaseConstituent>& database,
                           const std::vector<bool>& keep, const std::vector<PositionRange>& chosen) {
    LineReader in(path, run_first);
    std::string_view line;
    // The header: two empty lines, three lines of titles (the third of them in columns 1-99),
    // an empty line.
    bool header = true;
    for (int k = 1; k <= 6 && header; ++k) {
        header = in.next(line);
        if (header && k == 3) header = line.find("Constituent") != std::string_view::npos;
    }
    if (!header) throw FileFailure(path + ": no results header; is this the output of tides_coastdata?" + run_first);

    PositionTable t;
    t.nhc = static_cast<std::size_t>(std::count(keep.begin(), keep.end(), true));
    Chooser chooser(chosen);
    // Every table line is 100 bytes, so the file's size tells the count of positions before
    // the first table is through, and the stores are claimed once instead of growing.
    std::error_code size_error;
    // With an error code the call does not throw; a size that cannot be had merely skips the
    // reservation.
    const auto bytes = std::filesystem::file_size(path, size_error);
    if (!size_error && !database.empty()) {
        std::size_t expected = static_cast<std::size_t>(bytes / 100 / database.size()) + 1;
        if (!chosen.empty()) {
            std::size_t count = 0;
            for (const auto& r : chooser.ranges) count += static_cast<std::size_t>(r.last - r.first + 1);
            // A range may run far past the end of the file, so the smaller of the two counts is
            // reserved.
            expected = std::min(expected, count);
        }
        for (int q = 0; q < 3; ++q) {
            t.a[q].reserve(expected * t.nhc);
            t.b[q].reserve(expected * t.nhc);
        }
    }
    // `table` counts every table and indexes database and keep; `kept` counts the kept ones and is
    // the column in the stores.
    std::size_t table = 0, kept = 0;
    bool more = in.next(line);
    while (more) {
        // Heading: empty, empty, " " and the name, empty.
        bool heading = line.empty() && in.next(line) && line.empty() && in.next(line) && line.size() >= 2 && line[0] == ' ';
        const std::string name(heading ? trim_blanks(line.substr(1, 10)) : std::string_view());
        heading = heading && in.next(line) && line.empty();
        if (!heading) throw FileFailure(where(in) + ": expected the heading of a constituent table" + run_again);
        // This must precede the uses of database[table] and keep[table] below, which would
        // otherwise run past their ends.
        if (table >= database.size())
            throw FileFailure(path + ": more constituent tables than the " + std::to_string(database.size()) +
                          " constituents of coastdata.tdb" + run_again);
        if (name != database[table].name)
            throw FileFailure(path + ": table " + std::to_string(table + 1) + " is for \"" + name + "\", but coastdata.tdb names constituent " +
                          std::to_string(table + 1) + " \"" + database[table].name + "\"" + run_again);
        const bool kept_table = keep[table];
        chooser.restart();
        std::size_t n = 0, slot = 0;
        // An empty line ends the table but is already the first line of the next heading: `more`
        // stays true and the outer loop tests that same line. At the end of the file `more` is
        // false and both loops end.
        while ((more = in.next(line)) && !line.empty()) {
            ++n;
            if (table > 0 && n > t.total)
                throw FileFailure(where(in) + ": table " + std::to_string(table + 1) + " holds more than the " +
                              std::to_string(t.total) + " positions of the first" + run_again);
            if (!chooser.chosen(static_cast<long>(n))) continue;
            ResultRow row;
            const int bad = parse_result_row(line, row);
            if (bad >= 0) throw FileFailure(field_refusal(path, in.number(), bad, n));
            if (table == 0) {
                t.numbers.push_back(static_cast<long>(n));
                t.lon.emplace_back(row.lon);
                t.lat.emplace_back(row.lat);
            } else if (row.lon != t.lon[slot] || row.lat != t.lat[slot]) {
                // The coordinates are compared as text, so 1.0 and 1.00 count as different. The
                // slots correspond because the chooser picks the same numbers in the same order in
                // every table.
                throw FileFailure(elsewhere_refusal(path, in.number(), n));
            }
            if (kept_table) {
                // The stores grow by a whole row of nhc values per position, during the first kept
                // table, which need not be the first of the file. With nhc = 8, slot 2 needs 24
                // values. Testing a[0] suffices, as all six stores grow together.
                if (table == 0 || t.a[0].size() < (slot + 1) * t.nhc) {
                    for (int q = 0; q < 3; ++q) {
                        t.a[q].resize((slot + 1) * t.nhc);
                        t.b[q].resize((slot + 1) * t.nhc);
                    }
                }
                store_components(t, slot, kept, row);
            }
            ++slot;
        }
        if (table == 0) {
            t.total = n;
            // The total is known only now, so ranges are checked here, before the other tables are
            // read. In a file of 100 positions, 90-120 is refused naming 101, and 150-160 naming
            // 150.
            for (const auto& r : chosen)
                if (static_cast<std::size_t>(r.last) > t.total)
                    throw FileFailure("--positions: position " + std::to_string(std::max<long>(r.first, static_cast<long>(t.total) + 1)) +
                                  " is not in " + path + ", which has " + std::to_string(t.total));
        } else if (n != t.total) {
            // Only a shortfall gets here; a surplus was refused at its first extra line.
            throw FileFailure(path + ": table " + std::to_string(table + 1) + " holds " + std::to_string(n) + " positions, the first " +
                          std::to_string(t.total) + run_again);
        }
        if (kept_table) ++kept;
        ++table;
    }
    if (table == 0)
        throw FileFailure(path + ": no constituent table (no position in tides.in, or a run that ended early)");
    if (table != database.size())
        throw FileFailure(path + ": " + std::to_string(table) + " constituent tables, but coastdata.tdb lists " +
                      std::to_string(database.size()) + " constituents" + run_again);
    // No position is marked yet: the marks come from outside_marks.
    t.outside.assign(t.numbers.size(), 0);
    return t;
}

OutsideReports scan_outside(const std::string& path) {
    OutsideReports scan;
    LineReader in(path, run_first);
    static constexpr std::string_view report = " SPECIFIED LOCATION WAS FOUND IN ELEMENT";
    static constexpr std::string_view warning = " WARNING -  SPECIFIED LOCATION DOES NOT LIE";
    // Every position has an element report, preceded by its warning when it has one, so a
    // warning belongs to the position whose report comes next.
    std::string_view line;
    while (in.next(line)) {
        if (line.substr(0, report.size()) == report) {
            ++scan.reports;
        } else if (line.substr(0, warning.size()) == warning) {
            // After 4 reports a warning belongs to position 5.
            const long n = static_cast<long>(scan.reports) + 1;
            // A warning repeated before the same report is noted once, which keeps `warned`
            // strictly ascending, as outside_marks needs.
            if (scan.warned.empty() || scan.warned.back() != n) scan.warned.push_back(n);
        }
    }
    return scan;
}

std::vector<char> outside_marks(const OutsideReports& scan, const std::string& path, const std::vector<long>& numbers,
                                std::size_t total) {
    // With differing counts the numbers of the warnings could not be matched to the positions of
    // tides.out.
    if (scan.reports != total)
        throw FileFailure(path + ": " + std::to_string(scan.reports) + " element reports for the " + std::to_string(total) +
                      " positions of tides.out" + run_again);
    std::vector<char> outside(numbers.size(), 0);
    std::size_t slot = 0;
    // Both lists ascend, so one pass matches them. With numbers 2, 5, 9 and warnings 3, 5, the 3
    // moves slot to the 5 without a mark, then the 5 marks it: 0, 1, 0. Warned positions that were
    // not chosen are passed over.
    for (const long n : scan.warned) {
        while (slot < numbers.size() && numbers[slot] < n) ++slot;
        if (slot < numbers.size() && numbers[slot] == n) outside[slot] = 1;
    }
    return outside;
}

}  // namespace tides::predict_tool
