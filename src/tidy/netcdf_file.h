// The NetCDF output: a NetCDF-4 file following the CF conventions, with the dimensions position
// and constituent, coordinate variables for both (the position numbers of tides.out and the
// constituent names), the constituents' frequencies, longitude and latitude as auxiliary
// coordinates, the outside flag as a flag variable, the proximity index, the element and the
// distance from the mesh, and
// the ten values of every constituent (tidy_values) as float variables over (position,
// constituent) whose missing values hold _FillValue; the numeric variables compressed (deflate
// with shuffle) in chunks of whole positions. Written with the netCDF C library, a range of
// positions at a time; a failure names the system's cause where there is one ("No space left on
// device") and drops the file, and the library prints nothing. A build without that library has
// the same interface, and netcdf_available() says false.
#pragma once

#include <cstdint>
#include <string>

#include "input/constituent_database.h"
#include "tidy/position_facts.h"

namespace tides {

bool netcdf_available();

class NetcdfFile {
public:
    // Creates the file at `path` (replacing one there) for positions 1 .. nout and constituents
    // 1 .. nhc of `constituents`; `source` and `history` are the texts of those attributes (the
    // tool and its version; the time and the command of the run). A failure of
    // the library is a failure of the file, named `name`.
    NetcdfFile(std::string name, const std::string& path, std::int32_t nout, const ConstituentTable& constituents,
               float max_index, bool max_index_given, double max_distance_km, const std::string& source,
               const std::string& history);
    NetcdfFile(const NetcdfFile&) = delete;
    NetcdfFile& operator=(const NetcdfFile&) = delete;
    ~NetcdfFile();  // closes a file that close() did not, without a word

    // The batch's positions; batches come in list order, without gaps.
    void append(const TidyBatch& batch);
    void close();

private:
    void check(int status);  // a failure drops the file and throws


    std::string name_;
    int ncid_ = -1;
    std::int32_t nhc_ = 0;
    float max_index_;
    double max_distance_km_;
    int position_vars_[7] = {};  // position, longitude, latitude, outside, proximity_index, element, distance_km
    int value_vars_[10] = {};    // by tidy_values
};

}  // namespace tides
