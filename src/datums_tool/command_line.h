// The command line of tides_datums: its options as one record and the usage text. A line that is
// not a command of this tool is a UsageError (status 2, nothing touched), as is a --max-distance
// that is not a distance; a value that is wrong (an epoch that is not whole years or ends before
// it starts, a bad list or position) a FileFailure (status 1), with one line naming the option
// and what was expected. --at, --at-file, --positions and --max-distance are tides_predict's.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "locate/distance_limit.h"
#include "predict/datums.h"
#include "predict/yearly_nodal.h"
#include "predict_tool/command_line.h"

namespace tides::datums_tool {

using predict_tool::UsageError;

struct Options {
    bool help = false, version = false;
    predict::DatumEpoch epoch;
    predict::NodalConvention nodal = predict::NodalConvention::instant;
    std::vector<predict_tool::PositionRange> positions;  // empty: all
    std::string output = "datums.csv";                   // "-": standard output
    std::string netcdf;                                  // empty: none
    bool skip_unknown = false;
    double max_distance_km = default_max_distance_km;  // levels left blank beyond it
    // Straight from the mesh and the database instead of tides.out: the positions of --at, or
    // of the file of --at-file, as tides_predict takes them.
    predict_tool::GivenPositions at;
    std::string at_file;
    bool given_positions() const { return !at.lon.empty() || !at_file.empty(); }
};

// Reads argv; throws UsageError or FileFailure as above.
Options parse_command_line(int argc, char** argv);

// "1983-2001" (or "2001", one year) to the epoch; a FileFailure naming --epoch otherwise.
predict::DatumEpoch parse_epoch(const std::string& text);

// "instant" or "yearly"; a UsageError naming `option` otherwise.
predict::NodalConvention parse_nodal(const std::string& option, const std::string& text);

extern const char usage_text[];

}  // namespace tides::datums_tool
