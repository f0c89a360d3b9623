// The parallel, batched reader of tides.out against the sequential one, on the bundled
// example's results and on edited copies of them: the same tables, bit for bit, whatever the
// batches, and the same one-line refusal (file, line, what) for every fault, including faults
// that break the fixed layout and faults in several batches at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "predict_tool/position_batches.h"
#include "predict_tool/sequential_results.h"
#include "tool_run.h"

namespace {

using namespace tides_test;
using namespace tides::predict_tool;
namespace fs = std::filesystem;

// The example has 5 constituents and 17 positions: table t's first data line is 11 + 21 t.
long data_line(int table, int position) { return 11 + 21 * table + position - 1; }

// The folder is made once and shared by later callers, so a test must leave its tides.out as it is
// and write edited copies elsewhere.
const fs::path& example_results() {
    // The static initialiser runs on the first call only, so the tool runs once however many tests
    // ask for the folder. The check inside it is an EXPECT because ASSERT returns without a value
    // and cannot stand in a lambda that returns a path; after a failed run the folder is still
    // returned.
    static const fs::path dir = [] {
        const fs::path d = scratch_dir("reader_example");
        for (const char* name : {"tides.in", "coastdata.grd", "coastdata.tdb"})
            fs::copy_file(fs::path(TIDES_SOURCE_DIR) / "examples" / name, d / name);
        EXPECT_EQ(run_in(d, "'" TIDES_BINARY "'").status, 0);
        return d;
    }();
    return dir;
}

// Line n of the file is element n - 1. Only the newline is dropped, so a carriage return stays in
// the line, and a final newline adds no empty element.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Either the table or the refusal's text.
struct Outcome {
    // Empty means that the file was read; expect_same relies on this to decide whether the tables
    // are worth comparing.
    std::string refusal;
    PositionTable table;
    std::string warnings;
};

// Gives the outcome the batched reader is held to. Only a FileFailure becomes a refusal; another
// exception would fail the test.
Outcome sequential(const fs::path& file, const std::vector<DatabaseConstituent>& db,
                   const std::vector<PositionRange>& chosen) {
    Outcome o;
    try {
        UnshownFields unshown;
        o.table = read_results(file.string(), db, std::vector<bool>(db.size(), true), chosen, &unshown);
        // Reached only when the read succeeds, so a refused file has no warnings here even if
        // values were noted before the fault.
        o.warnings = unshown.warnings(file.string());
    } catch (const tides::FileFailure& e) {
        o.refusal = e.what();
    }
    return o;
}

// Joins the batches back into one table so that it can be compared with the sequential one. A
// refusal counts the same whether it comes from opening the file or from reading a batch.
Outcome batched(const fs::path& file, const std::vector<DatabaseConstituent>& db,
                const std::vector<PositionRange>& chosen, std::size_t budget, std::size_t* batches = nullptr) {
    Outcome o;
    try {
        PositionBatches source = open_results(file.string(), db, std::vector<bool>(db.size(), true), chosen, 4, budget);
        // Taken before any batch is read, so the count is there even if a later read is refused.
        if (batches) *batches = batch_count(source);
        // Set before the batches are read: a refusal thrown after this point would keep its
        // warnings and differ from the sequential outcome, which has none.
        o.warnings = source.unshown.warnings(file.string());
        o.table.total = source.total;
        // Batches are appended in rising order, which gives the sequential layout only if each
        // holds whole positions that follow those of the one before.
        for (std::size_t b = 0; b < batch_count(source); ++b) {
            const PositionTable& t = read_batch(source, b, 3);
            // Overwritten, not summed: it has to be the same in each batch, while the rows below
            // accumulate.
            o.table.nhc = t.nhc;
            o.table.numbers.insert(o.table.numbers.end(), t.numbers.begin(), t.numbers.end());
            o.table.lon.insert(o.table.lon.end(), t.lon.begin(), t.lon.end());
            o.table.lat.insert(o.table.lat.end(), t.lat.begin(), t.lat.end());
            for (std::size_t q = 0; q < tides::quantity_count; ++q) {
                QuantityComponents& all = o.table.quantities[q];
                all.a.insert(all.a.end(), t.quantities[q].a.begin(), t.quantities[q].a.end());
                all.b.insert(all.b.end(), t.quantities[q].b.begin(), t.quantities[q].b.end());
            }
        }
    } catch (const tides::FileFailure& e) {
        o.refusal = e.what();
    }
    return o;
}

// Compares bits, not values: 0.0 and -0.0 differ, and a NaN equals an identical NaN, which ==
// would deny. The empty check keeps a possibly null data() away from memcmp.
bool same_bits(const ComponentStore& x, const ComponentStore& y) {
    return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0);
}

void expect_same(const Outcome& want, const Outcome& got, const std::string& what) {
    EXPECT_EQ(got.refusal, want.refusal) << what;
    EXPECT_EQ(got.warnings, want.warnings) << what;
    // After a refusal the batched table may be partly filled, so only the texts are compared.
    if (!want.refusal.empty() || !got.refusal.empty()) return;
    EXPECT_EQ(got.table.total, want.table.total) << what;
    EXPECT_EQ(got.table.numbers, want.table.numbers) << what;
    EXPECT_EQ(got.table.lon, want.table.lon) << what;
    EXPECT_EQ(got.table.lat, want.table.lat) << what;
    for (std::size_t q = 0; q < tides::quantity_count; ++q) {
        EXPECT_TRUE(same_bits(got.table.quantities[q].a, want.table.quantities[q].a)) << what << " quantity " << q;
        EXPECT_TRUE(same_bits(got.table.quantities[q].b, want.table.quantities[q].b)) << what << " quantity " << q;
    }
}

// An empty chosen list reads all the positions. The edits capture nothing, so they convert to
// plain function pointers.
struct Edit {
    const char* what;
    std::vector<PositionRange> chosen;
    void (*change)(std::vector<std::string>& lines);
    const char* refusal;     // expected, empty for a file that reads
    std::size_t warned = 0;  // lines with a value not shown as a number
};

// Line and column count from 1. The text overwrites as many characters as it has, so the rest of
// the line keeps its columns: 8 characters at column 42 fill 42-49.
void put(std::vector<std::string>& lines, long number, std::size_t column, const char* text) {
    lines[static_cast<std::size_t>(number - 1)].replace(column - 1, std::strlen(text), text);
}

TEST(ResultsReader, SameTablesAndRefusalsAsTheSequentialReader) {
    const fs::path dir = example_results();
    const auto db = read_database_header((dir / "coastdata.tdb").string());
    // The edits reach into the fifth table and data_line assumes this layout, so another count
    // must stop the test here.
    ASSERT_EQ(db.size(), 5u);
    const std::string original = read_file(dir / "tides.out");
    const Edit edits[] = {
        {"as written", {}, [](auto&) {}, ""},
        {"chosen positions", {{17, 17}, {2, 3}, {3, 5}}, [](auto&) {}, ""},
        {"bad number, first table",
         {},
         [](auto& l) { put(l, data_line(0, 5), 42, "   x.xxx"); },
         "tides.out:15: expected a number in columns 42-49 (elevation phase of position 5)"},
        {"bad number, third table",
         {},
         [](auto& l) { put(l, data_line(2, 10), 78, "     ?     "); },
         "tides.out:62: expected a number in columns 78-89 (north amplitude of position 10)"},
        {"moved position, second table",
         {},
         [](auto& l) { put(l, data_line(1, 4), 3, "7"); },
         "tides.out:35: position 4 lies elsewhere than in the first table: run tides_coastdata again"},
        {"faults in two tables, the later one first in position",
         {},
         [](auto& l) {
             put(l, data_line(4, 1), 28, "     ?");
             put(l, data_line(0, 16), 92, "     ?");
         },
         "tides.out:26: expected a number in columns 92-99 (north phase of position 16)"},
        {"a short line",
         {},
         [](auto& l) { l[data_line(1, 8) - 1].pop_back(); },
         "tides.out:39: expected a number in columns 92-99 (north phase of position 8)"},
        {"a line lost",
         {},
         [](auto& l) { l.erase(l.begin() + data_line(3, 17) - 1); },
         "tides.out: table 4 holds 16 positions, the first 17: run tides_coastdata again"},
        {"a line twice",
         {},
         [](auto& l) { l.insert(l.begin() + data_line(2, 17), l[data_line(2, 17) - 1]); },
         "tides.out:70: table 3 holds more than the 17 positions of the first: run tides_coastdata again"},
        {"a longer line that still reads", {}, [](auto& l) { l[data_line(3, 3) - 1] += "  "; }, ""},
        {"carriage returns",
         {},
         [](auto& l) {
             for (auto& x : l) x += '\r';
         },
         ""},
        {"a fault where no position is chosen", {{1, 3}}, [](auto& l) { put(l, data_line(1, 9), 42, "   x.xxx"); }, ""},
        {"a position not in the file, and a fault in a later table",
         {{2, 40}},
         [](auto& l) { put(l, data_line(1, 9), 42, "   x.xxx"); },
         "--positions: position 18 is not in"},
        {"a fault in the first table before the position not in the file",
         {{2, 40}},
         [](auto& l) { put(l, data_line(0, 9), 42, "   x.xxx"); },
         "tides.out:19: expected a number in columns 42-49 (elevation phase of position 9)"},
        {"values not shown as numbers, in several batches",
         {},
         [](auto& l) {
             put(l, data_line(0, 2), 28, "         NaN");
             put(l, data_line(3, 16), 92, "Infinity");
             // The stars go into all five tables because a position that differs from the first
             // table is refused. Seven lines change, but at three positions, and 3 is the count
             // expected.
             for (int t = 0; t < 5; ++t) put(l, data_line(t, 9), 15, "***********");
         },
         "",
         3},
        {"a value not shown as a number where no position is chosen",
         {{3, 17}},
         [](auto& l) { put(l, data_line(1, 2), 28, "         NaN"); },
         "",
         0},
        {"a fault after a value not shown as a number",
         {},
         [](auto& l) {
             put(l, data_line(0, 2), 28, "         NaN");
             put(l, data_line(2, 4), 92, " 360.001");
         },
         "tides.out:56: 360.001 in columns 92-99 is not a phase from 0 to 360 degrees (north phase of position 4)"},
    };
    for (const Edit& e : edits) {
        auto lines = lines_of(original);
        e.change(lines);
        std::string text;
        for (const auto& l : lines) text += l + '\n';
        // A subfolder keeps the original tides.out intact for the batch count at the end.
        const fs::path file = dir / "edited" / "tides.out";
        fs::create_directories(file.parent_path());
        write_file(file, text);
        const Outcome want = sequential(file, db, e.chosen);
        std::string refusal = want.refusal;
        const std::string folder = file.parent_path().string() + "/";
        // Removes the folder so that the expected texts can begin with the bare file name.
        for (std::size_t at; (at = refusal.find(folder)) != std::string::npos;) refusal.erase(at, folder.size());
        // Compares only the beginning, so an expected text may be cut short. An empty one matches
        // anything, which is why the next check is needed.
        EXPECT_EQ(refusal.substr(0, std::strlen(e.refusal)), e.refusal) << e.what;
        EXPECT_EQ(want.refusal.empty(), *e.refusal == 0) << e.what << ": " << want.refusal;
        const auto warned = static_cast<std::size_t>(std::count(want.warnings.begin(), want.warnings.end(), '\n'));
        // Warnings, when there are any, take one line more than the values they count.
        EXPECT_EQ(warned, e.warned == 0 ? 0 : e.warned + 1) << e.what << ": " << want.warnings;
        // One position per batch, a few, and all at once.
        for (const std::size_t budget : {std::size_t{1}, std::size_t{2000}, std::size_t{1} << 30})
            expect_same(want, batched(file, db, e.chosen, budget),
                        std::string(e.what) + ", budget " + std::to_string(budget));
    }
    // Shows that a budget of 1 really splits the 17 positions into 17 batches, so the comparisons
    // above did cross batch borders.
    std::size_t batches = 0;
    batched(dir / "tides.out", db, {}, 1, &batches);
    EXPECT_EQ(batches, 17u);
}

}  // namespace
