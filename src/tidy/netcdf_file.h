// The NetCDF output: a NetCDF-4 file following the CF conventions, with the dimensions position
// and constituent, coordinate variables for both (the position numbers of tides.out and the
// constituent names), the constituents' frequencies, longitude and latitude as auxiliary
// coordinates, the outside flag as a flag variable, the proximity index, the element and the
// distance from the mesh, and
// the ten values of every constituent (tidy_values) as float variables over (position,
// constituent) whose missing values hold _FillValue; the numeric variables compressed (deflate
// with shuffle) in chunks of whole positions. Defined with the netCDF C library; the chunks of the
// variables over position are compressed on the pool, a range of positions at a time, and stored
// as they are through the HDF5 library under it. A failure names the system's cause where there
// is one ("No space left on device") and drops the file, and the libraries print nothing. A build
// without them has the same interface, and netcdf_available() says false.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/constituent_database.h"
#include "tidy/position_facts.h"

namespace tides {

bool netcdf_available();

class NetcdfFile {
public:
    // Creates the file at `path` (replacing one there) for positions 1 .. nout and constituents
    // 1 .. nhc of `constituents`; `source` and `history` are the texts of those attributes (the
    // tool and its version; the time and the command of the run). The chunks are compressed on
    // up to `threads` threads. A failure of the library is a failure of the file, named `name`.
    NetcdfFile(std::string name, const std::string& path, std::int32_t nout, const ConstituentTable& constituents,
               float max_index, bool max_index_given, double max_distance_km, const std::string& source,
               const std::string& history, int threads);
    NetcdfFile(const NetcdfFile&) = delete;
    NetcdfFile& operator=(const NetcdfFile&) = delete;
    ~NetcdfFile();  // closes a file that close() did not, without a word

    // The batch's positions; batches come in list order, without gaps.
    void append(const TidyBatch& batch);
    void close();

private:
    struct Chunked;  // a variable over position, stored chunk by chunk

    void check(int status);      // a failure of the netCDF library drops the file and throws
    void check_hdf5(bool done);  // the same for a call of the HDF5 library

    std::string name_;
    int ncid_ = -1;                // while the file is defined
    std::int64_t hdf5_file_ = -1;  // while its chunks are written
    bool failed_ = false;          // then the file is left to the libraries: see the source
    std::int32_t nout_ = 0;
    std::int32_t nhc_ = 0;
    float max_index_;
    double max_distance_km_;
    int threads_ = 1;
    std::size_t chunk_positions_ = 0;
    std::size_t held_from_ = 0;     // the first position (from 0) of the rows held, a chunk's first
    std::vector<Chunked> chunked_;  // position, longitude, latitude, outside, proximity_index,
                                    // element, distance_km, then the values by tidy_values
};

}  // namespace tides
