// The command line of tides_predict: its options as one record, the usage text, and the
// split between a line that is not a command of this tool (status 2, nothing touched) and
// values that are wrong (status 1, one line naming the option and what was expected: a
// FileFailure, as every refusal of the tool is). A --max-distance that is not a distance is
// of the first kind, as in tides_coastdata.
// Relies on the prediction library's time parsing only.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "datum_table/datums_columns.h"
#include "failures/file_failure.h"
#include "locate/distance_limit.h"
#include "predict/yearly_nodal.h"

namespace tides::predict_tool {

// The command line is not one this tool takes: the line, then the usage text, status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct PositionRange {
    long first, last;  // numbers as in tides.out, from 1, inclusive
};

// The most rows an output may have unless --max-rows says otherwise: some 720 MB of series.
inline constexpr std::uint64_t default_max_rows = 10'000'000;

// Positions given by longitude and latitude (--at), as the floats tides_coastdata would read.
struct GivenPositions {
    std::vector<float> lon, lat;
};

struct Options {
    bool help = false, version = false;
    // The instants: start, end and step, or a file of instants. The step may be left out when
    // only the extremes are written.
    std::optional<double> start, end, step;
    std::string times_file;
    std::vector<PositionRange> positions;  // empty: all
    std::string output = "predict.csv";    // empty: no series (--extremes alone)
    std::string extremes;                  // empty: none
    std::optional<double> reference_time;
    std::optional<double> check_reference;
    bool skip_unknown = false;
    std::uint64_t max_rows = default_max_rows;
    double max_distance_km = default_max_distance_km;
    // Straight from the mesh and the database instead of tides.out: the positions of --at, or
    // of the file of --at-file.
    GivenPositions at;
    std::string at_file;
    bool given_positions() const { return !at.lon.empty() || !at_file.empty(); }
    predict::NodalConvention nodal = predict::NodalConvention::instant;
    // Elevations above a chart datum: its levels computed over the default epoch, or read from
    // a datums.csv.
    std::optional<ChartDatum> datum;
    std::string datums_file;
};

// Reads argv; `now` (seconds since 1970) is the instant "now" and "today" stand for. Throws
// UsageError for an unknown option, a missing value, options that do not go together or a
// --max-distance that is not a distance; FileFailure for a bad time, duration, list or
// position, an end before the start, a step of zero, an instant or a step with a fraction of a
// second, a --max-rows that is no whole number from 1.
Options parse_command_line(int argc, char** argv, double now);

// Whether t, in seconds, is a whole second, as every time of the outputs is written.
bool whole_seconds(double t);
// The refusal of a time with a fraction of a second, after the option or the file's line.
extern const std::string_view fraction_refusal;

// "1,5,10-20" to ranges; nullopt when the text is not such a list.
std::optional<std::vector<PositionRange>> parse_position_list(const std::string& text);

// "LON,LAT" (or blank-separated) to the two floats, each read as tides_coastdata reads a
// coordinate; false when the text is not two such numbers.
bool parse_lon_lat(std::string_view text, float& lon, float& lat);

extern const char usage_text[];

}  // namespace tides::predict_tool
