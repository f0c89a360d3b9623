// The positions of a tides.out handed out in batches, so that memory holds the constants of
// at most a set budget of positions whatever their number. A file in the layout
// tides_coastdata writes (fixed_layout.h) is read in parts on all cores: every chosen line
// of every table is checked before the first batch is handed out, so a refusal still comes
// before any output and names the first faulty line of the file, as the sequential reader
// would; when all the constants exceed the budget they are read again batch by batch. A file
// in any other layout is read whole by the sequential reader (sequential_results.h). The values
// stored never depend on the batches or the threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "predict_tool/command_line.h"
#include "predict_tool/database_constituents.h"
#include "predict_tool/fixed_layout.h"
#include "predict_tool/position_table.h"
#include "predict_tool/table_lines.h"

namespace tides::predict_tool {

struct PositionBatches {
    std::string path;
    std::vector<bool> keep;                // per table: constituent kept
    std::vector<std::string> names;        // per table: the constituent's name
    std::size_t total = 0;                 // positions in the file
    std::vector<long> numbers;             // chosen positions, ascending, from 1
    std::vector<char> outside;             // per chosen position (set_outside)
    std::vector<std::size_t> batch_first;  // index in `numbers` of each batch's first, then numbers.size()
    std::optional<ResultsLayout> layout;   // none: the sequential reader's table is `whole`
    PositionTable whole;                   // the table of the only batch, when there is one
    PositionTable current;                 // the batch last read, when there are several
    UnshownFields unshown;                 // the chosen positions' fields not shown as numbers
    std::uint64_t coordinate_bytes = 0;    // of the chosen positions' coordinates as written
};

// Opens and checks tides.out (refusing as read_results does), keeping the constituents with
// keep[k] and the positions in `chosen` (all when empty); a batch holds at most
// `budget_bytes` of constants.
PositionBatches open_results(const std::string& path, const std::vector<DatabaseConstituent>& database,
                             const std::vector<bool>& keep, const std::vector<PositionRange>& chosen, int threads,
                             std::size_t budget_bytes);

std::size_t batch_count(const PositionBatches& source);

// Marks the chosen positions that drew the outside-the-mesh warning (outside_marks).
void set_outside(PositionBatches& source, std::vector<char> outside);

// The table of batch b, outside marks included; valid until the next call.
PositionTable& read_batch(PositionBatches& source, std::size_t b, int threads);

}  // namespace tides::predict_tool
