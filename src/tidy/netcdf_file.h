// The NetCDF output: a NetCDF-4 file following the CF conventions, with the dimensions position
// and constituent, coordinate variables for both (the position numbers of tides.out and the
// constituent names), longitude and latitude as auxiliary coordinates, the outside flag as a
// flag variable, the proximity index and the element, and the ten values of every constituent
// (tidy_values) as float variables over (position, constituent) whose missing values hold
// _FillValue. Written with the netCDF C library, a range of positions at a time; a build
// without that library has the same interface, and netcdf_available() says false.
#pragma once

#include <cstdint>
#include <string>

#include "input/constituent_database.h"
#include "tidy/position_facts.h"

namespace tides {

bool netcdf_available();

class NetcdfFile {
public:
    // Creates the file (replacing one of that name) for positions 1 .. nout and constituents
    // 1 .. nhc of `constituents`. A failure of the library is a failure of the file, named.
    NetcdfFile(std::string name, std::int32_t nout, const ConstituentTable& constituents, float max_index,
               bool max_index_given);
    NetcdfFile(const NetcdfFile&) = delete;
    NetcdfFile& operator=(const NetcdfFile&) = delete;
    ~NetcdfFile();  // closes a file that close() did not, without a word

    // The batch's positions; batches come in list order, without gaps.
    void append(const TidyBatch& batch);
    void close();

private:
    std::string name_;
    int ncid_ = -1;
    std::int32_t nhc_ = 0;
    float max_index_;
    int position_vars_[6] = {};  // position, longitude, latitude, outside, proximity_index, element
    int value_vars_[10] = {};    // by tidy_values
};

}  // namespace tides
