// The parallel reading. A batch covers a run of position numbers (the batches of a file cover
// all of them, so that every line is checked once); each table's part of it is cut into
// chunks of lines, one unit of work each, the first table before the others, since the others
// are checked against the coordinates it gives. A unit writes only the slots of its own lines,
// so the stored values are those of the sequential reader whatever the sharing. Faults are
// gathered and the one of the lowest line wins, which is the one the sequential reader meets
// first.
#include "predict_tool/position_batches.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "failures/file_failure.h"
#include "parallel/parallel_for.h"
#include "predict_tool/sequential_results.h"
#include "predict_tool/table_lines.h"
#include "records/read_only_file.h"
#include "results/results_layout.h"

namespace tides::predict_tool {

namespace {

constexpr std::size_t lines_per_chunk = 4096;

// The first faulty line met by any unit, and whether some line is not of the fixed layout.
struct Faults {
    std::mutex mutex;
    long line = 0;
    std::string text;
    std::atomic<bool> off_layout{false};
    void add(long at, std::string what) {
        std::lock_guard lock(mutex);
        if (line == 0 || at < line) {
            line = at;
            text = std::move(what);
        }
    }
};

// The fields not shown as numbers, noted by every unit.
struct SharedUnshown {
    std::mutex mutex;
    UnshownFields fields;
    void add(const std::string& path, long line, std::size_t n, const UnshownField& f, std::string_view name) {
        std::lock_guard lock(mutex);
        fields.add(path, line, n, f.field, f.text, name);
    }
};

struct Span {
    std::size_t first, last;  // position numbers, inclusive
};

Span batch_span(const PositionBatches& s, std::size_t b) {
    const std::size_t first = b == 0 ? 1 : static_cast<std::size_t>(s.numbers[s.batch_first[b]]);
    const std::size_t last =
        b + 1 == batch_count(s) ? s.total : static_cast<std::size_t>(s.numbers[s.batch_first[b + 1]]) - 1;
    return {first, last};
}

// Reads tables [first_table, end_table) over the span of batch b into t, whose slots are the
// batch's chosen positions.
void read_tables(const PositionBatches& s, const ReadOnlyFile& file, std::size_t b, std::size_t first_table,
                 std::size_t end_table, const std::vector<std::size_t>& kept_index, PositionTable& t, Faults& faults,
                 SharedUnshown& unshown, int threads) {
    const ResultsLayout& layout = *s.layout;
    const Span span = batch_span(s, b);
    const std::size_t chunks = (span.last - span.first + lines_per_chunk) / lines_per_chunk;
    const auto slots_begin = s.numbers.begin() + static_cast<std::ptrdiff_t>(s.batch_first[b]);
    const auto slots_end = s.numbers.begin() + static_cast<std::ptrdiff_t>(s.batch_first[b + 1]);
    parallel_for((end_table - first_table) * chunks, threads, [&](std::size_t unit) {
        const std::size_t table = first_table + unit / chunks;
        const std::size_t first = span.first + (unit % chunks) * lines_per_chunk;
        const std::size_t last = std::min(span.last, first + lines_per_chunk - 1);
        thread_local std::vector<char> part;
        part.resize((last - first + 1) * data_line_bytes);
        const std::uint64_t offset = layout.data_offset[table] + (first - 1) * data_line_bytes;
        if (file.read_at(offset, part.size(), part.data()) != part.size()) {
            faults.off_layout = true;
            return;
        }
        auto chosen = std::lower_bound(slots_begin, slots_end, static_cast<long>(first));
        for (std::size_t n = first; n <= last; ++n) {
            const char* text = part.data() + (n - first) * data_line_bytes;
            if (!fits_data_line(text)) {
                faults.off_layout = true;
                return;
            }
            if (chosen == slots_end || static_cast<std::size_t>(*chosen) != n) continue;
            const auto slot = static_cast<std::size_t>(chosen - slots_begin);
            ++chosen;
            std::string_view line(text, data_line_bytes - 1);
            if (line.back() == '\r') line.remove_suffix(1);
            const long number = layout.first_line[table] + static_cast<long>(n - 1);
            TableLine row;
            if (const auto bad = parse_table_line(line, row)) {
                faults.add(number, field_refusal(s.path, number, *bad, n));
                return;
            }
            if (table == 0 && row.unshown_coordinate) unshown.add(s.path, number, n, *row.unshown_coordinate, {});
            if (s.keep[table] && row.unshown_value) unshown.add(s.path, number, n, *row.unshown_value, s.names[table]);
            if (table == 0) {
                t.lon[slot] = row.lon;
                t.lat[slot] = row.lat;
            } else if (row.lon != t.lon[slot] || row.lat != t.lat[slot]) {
                faults.add(number, elsewhere_refusal(s.path, number, n));
                return;
            }
            if (s.keep[table]) store_components(t, slot, kept_index[table], row);
        }
    });
}

// The faults of a whole read, in the order the sequential reader meets them: the first table
// whole, then the chosen numbers against the count it gives, then the other tables.
struct ReadFaults {
    Faults first_table, later_tables;
    SharedUnshown unshown;
};

PositionTable read_one_batch(const PositionBatches& s, std::size_t b, ReadFaults& faults, int threads) {
    PositionTable t;
    t.total = s.total;
    t.nhc = static_cast<std::size_t>(std::count(s.keep.begin(), s.keep.end(), true));
    const std::size_t count = s.batch_first[b + 1] - s.batch_first[b];
    t.numbers.assign(s.numbers.begin() + static_cast<std::ptrdiff_t>(s.batch_first[b]),
                     s.numbers.begin() + static_cast<std::ptrdiff_t>(s.batch_first[b + 1]));
    t.lon.resize(count);
    t.lat.resize(count);
    t.resize_components(count);  // unset: every value is stored by the reading below
    std::vector<std::size_t> kept_index(s.keep.size());
    for (std::size_t k = 0, kept = 0; k < s.keep.size(); ++k) {
        kept_index[k] = kept;
        kept += s.keep[k] ? 1 : 0;
    }
    const ReadOnlyFile file(s.path);
    read_tables(s, file, b, 0, 1, kept_index, t, faults.first_table, faults.unshown, threads);
    if (faults.first_table.line == 0 && !faults.first_table.off_layout)
        read_tables(s, file, b, 1, s.keep.size(), kept_index, t, faults.later_tables, faults.unshown, threads);
    if (!s.outside.empty())
        t.outside.assign(s.outside.begin() + static_cast<std::ptrdiff_t>(s.batch_first[b]),
                         s.outside.begin() + static_cast<std::ptrdiff_t>(s.batch_first[b + 1]));
    else
        t.outside.assign(count, 0);
    return t;
}

std::vector<long> chosen_numbers(const std::vector<PositionRange>& chosen, std::size_t total) {
    std::vector<long> out;
    if (chosen.empty()) {
        out.resize(total);
        for (std::size_t n = 0; n < total; ++n) out[n] = static_cast<long>(n + 1);
        return out;
    }
    for (const auto& r : chosen)
        for (long n = r.first; n <= std::min(r.last, static_cast<long>(total)); ++n) out.push_back(n);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace

std::size_t batch_count(const PositionBatches& source) { return source.batch_first.size() - 1; }

PositionBatches open_results(const std::string& path, const std::vector<DatabaseConstituent>& database,
                             const std::vector<bool>& keep, const std::vector<PositionRange>& chosen, int threads,
                             std::size_t budget_bytes) {
    PositionBatches s;
    s.path = path;
    s.keep = keep;
    for (const auto& c : database) s.names.push_back(c.name);
    s.layout = find_fixed_layout(path, database);
    const auto add_coordinates = [&s](const PositionTable& t) {
        for (std::size_t i = 0; i < t.numbers.size(); ++i) s.coordinate_bytes += t.lon[i].size() + t.lat[i].size();
    };
    const auto read_sequentially = [&] {
        s.layout.reset();
        s.unshown = {};
        s.coordinate_bytes = 0;
        s.whole = read_results(path, database, keep, chosen, &s.unshown);
        s.total = s.whole.total;
        s.numbers = s.whole.numbers;
        s.batch_first = {0, s.numbers.size()};
        add_coordinates(s.whole);
    };
    if (!s.layout) {
        read_sequentially();
        return s;
    }
    s.total = s.layout->positions;
    s.numbers = chosen_numbers(chosen, s.total);
    const std::size_t nhc = static_cast<std::size_t>(std::count(keep.begin(), keep.end(), true));
    const std::size_t per_position = 6 * sizeof(double) * nhc + 2 * sizeof(std::string) + sizeof(long) + 1;
    const std::size_t per_batch = std::max<std::size_t>(1, budget_bytes / per_position);
    for (std::size_t first = 0; first < s.numbers.size(); first += per_batch) s.batch_first.push_back(first);
    if (s.batch_first.empty()) s.batch_first.push_back(0);  // no chosen position: one empty batch
    s.batch_first.push_back(s.numbers.size());

    ReadFaults faults;
    for (std::size_t b = 0; b < batch_count(s); ++b) {
        PositionTable t = read_one_batch(s, b, faults, threads);
        add_coordinates(t);
        if (batch_count(s) == 1) s.whole = std::move(t);
    }
    s.unshown = std::move(faults.unshown.fields);
    if (faults.first_table.line != 0) throw FileFailure(faults.first_table.text);
    refuse_positions_beyond(chosen, s.total, path);
    if (faults.first_table.off_layout || faults.later_tables.off_layout) {
        read_sequentially();  // refuses with the line that breaks the layout, or reads the file as it is
        return s;
    }
    if (faults.later_tables.line != 0) throw FileFailure(faults.later_tables.text);
    return s;
}

void set_outside(PositionBatches& source, std::vector<char> outside) {
    source.outside = std::move(outside);
    if (batch_count(source) == 1) source.whole.outside = source.outside;
}

PositionTable& read_batch(PositionBatches& source, std::size_t b, int threads) {
    if (batch_count(source) == 1) return source.whole;
    ReadFaults faults;
    source.current = read_one_batch(source, b, faults, threads);
    if (faults.first_table.line != 0 || faults.later_tables.line != 0 || faults.first_table.off_layout ||
        faults.later_tables.off_layout)
        throw FileFailure(source.path + ": changed while it was read: run tides_predict again");
    return source.current;
}

}  // namespace tides::predict_tool
