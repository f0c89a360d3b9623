// The writer of the results file tides.out (its layout: results_layout.h): the header written
// before any input is read, and after the last position one table per constituent: its
// heading with the name, then one data line per position (position, then amplitude and phase
// of the elevation, the east velocity and the north velocity).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "input/constituent_database.h"
#include "input/harmonic.h"
#include "input/point_list.h"
#include "output/text_output.h"
#include "results/results_layout.h"

namespace tides {

void write_results_header(TextOutput& tides_out);

// Fills out[j] with the entry of constituent k (1 .. nhc) at position first + j, for
// j = 0 .. count - 1; called from several threads at once.
using ConstituentRows = std::function<void(std::int32_t k, std::int32_t first, std::int32_t count, Harmonic* out)>;

// How the tables are cut up: a task renders `lines_per_task` lines; a window, which the writer
// appends in one piece while the next is rendered, holds `tasks_per_thread` tasks per thread.
// The position parts of the first `kept_prefixes` positions are rendered once and copied in every
// table (27 bytes each, 32 MiB at most), those beyond rendered again in every table.
struct TableBatches {
    std::size_t lines_per_task = 1024;
    std::size_t tasks_per_thread = 4;
    std::size_t kept_prefixes = (std::size_t{32} << 20) / 27;
};

// Tables for constituents 1 .. nhc (none when nhc is below 1), in order: the file only ever
// grows by appending, so whatever stops the run leaves a prefix of the complete file. Each
// table's lines are rendered a window at a time on up to `threads` threads, and the window is
// appended by one writer while the next one is rendered.
void write_constituent_tables(TextOutput& tides_out, const PointList& points, const ConstituentTable& constituents,
                              const ConstituentRows& rows, int threads, const TableBatches& batches = {});

// A data line without its line end (results_layout.h): the data_line_length characters from
// the data_line_prefix characters of the position's prefix and the entry. Returns the end.
char* render_position_prefix(char* out, float xout, float yout);
char* render_data_line(char* out, const char* prefix, const Harmonic& entry);

}  // namespace tides
