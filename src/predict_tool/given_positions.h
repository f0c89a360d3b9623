// The positions of --at and --at-file, predicted straight from the mesh and the database of the
// directory, without tides.out: their constants come from the model that the Python module
// opens (model/model.h: the run's locator, weights, rows and 32-bit interpolation), and each
// float amplitude and phase becomes its components by the one conversion of the prediction
// library, as the module's prediction converts them, so both predict the same bits. Positions
// are numbered 1, 2, ... in the order given and handed out in batches of a set budget, as the
// positions of tides.out are.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "model/model.h"
#include "predict_tool/command_line.h"
#include "predict_tool/position_table.h"
#include "tidy/run_summary.h"

namespace tides::predict_tool {

// The lines of `path`: a longitude and a latitude each, separated by blanks, tabs or a comma;
// blank lines and lines beginning with '#' are passed over. Refused with the file, the line and
// what was expected.
GivenPositions read_position_file(const std::string& path);

struct GivenSource {
    std::unique_ptr<Model> model;
    GivenPositions positions;
    std::vector<bool> keep;  // per database constituent
    double max_distance_km = 0;
    std::size_t per_batch = 1;
    MeshExtent extent;
    PositionTable current;  // the batch last read
};

// Opens the model on coastdata.grd and coastdata.tdb of the current directory.
GivenSource open_given(GivenPositions positions, const std::vector<bool>& keep, double max_distance_km, int threads,
                       std::size_t budget_bytes);

std::size_t batch_count(const GivenSource& source);

// The table of batch b, distances and blank marks included; valid until the next call. A
// position that no element can serve (every proximity index overflows) is outside, at an
// unknown distance, and blank.
PositionTable& read_batch(GivenSource& source, std::size_t b, int threads);

}  // namespace tides::predict_tool
