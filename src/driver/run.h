// The run driver: one batch pass in the current working directory, without arguments. It opens
// tides.out, tides.dia, tides.in and coastdata.grd in this order, writes the results header,
// reads the positions and the mesh (creating diag.out after the mesh counts), runs the pipeline
// for every position (locate, weights and node order, element report, database load,
// interpolation), writes the constituent tables and prints the closing lines.
#pragma once

#include <cstddef>

#include "driver/command_line.h"
#include "results/results_file.h"

namespace tides {

// How the elements are found and the database is read. Both designs give the same bytes on
// every output and the same exit status: the reference one scans every element and reads the
// database from its start for every position, in one thread; the fast one searches a spatial
// index, reads the database once and shares the work out over the usable cores.
enum class Design { fast, reference };

// How many positions each step takes at a time. The outputs never depend on them; the tests
// set them small, so that every case crosses the edges of batches.
struct BatchSizes {
    std::size_t locate = 1024;   // positions per locating task
    std::size_t reports = 4096;  // positions per batch of warning blocks and element reports
    TableBatches tables;
};

// Returns the exit status: 0 after a normal run, or strict_status after one under --strict in
// which a position lay outside the mesh; 1 after the node error, an input or output failure, or
// an output (fixed or tidy) that is the same file as an input or another output, whose
// diagnostic line has gone to standard error (nothing is then read or written); 128 + the
// signal number after SIGINT, SIGTERM or SIGHUP. A completed run in which a position lay outside
// the mesh ends with the run summary on standard error.
int run_tool(Design design, const RunOptions& options, const BatchSizes& sizes = {});

}  // namespace tides
