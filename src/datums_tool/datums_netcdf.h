// The NetCDF output of tides_datums: a NetCDF-4 file following the CF conventions, as the
// tables' (tidy/netcdf_file.h), with the dimension position, its coordinate variable (the
// position numbers), longitude and latitude as auxiliary coordinates, the outside flag as a flag
// variable, the distance from the mesh, and one float variable in metres per level of
// datums.csv, _FillValue where the CSV field is empty; the epoch, the node-factor convention and
// the constituents stated in the global attributes. Written a batch of positions at a time; a
// failure names the system's cause and the file is dropped by its staging. A build without the
// netCDF library has the same interface and refuses the option before.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "predict/datums.h"
#include "predict/yearly_nodal.h"
#include "predict_tool/position_table.h"

namespace tides::datums_tool {

struct DatumsNetcdfFacts {
    std::size_t positions = 0;
    predict::DatumEpoch epoch;
    predict::NodalConvention nodal = predict::NodalConvention::instant;
    std::string constituents;    // names, blank-separated
    bool seasonal = false;       // Sa or Ssa among them
    double max_distance_km = 0;  // the limit of --max-distance (infinite: none)
    std::string source, history;
};

class DatumsNetcdf {
public:
    // Creates the file at `path` (named `name` in failures).
    DatumsNetcdf(std::string name, const std::string& path, const DatumsNetcdfFacts& facts);
    DatumsNetcdf(const DatumsNetcdf&) = delete;
    DatumsNetcdf& operator=(const DatumsNetcdf&) = delete;
    ~DatumsNetcdf();

    // The table's positions, the next ones in order, with their datums; blank[i] leaves the
    // levels of position i missing.
    void append(const predict_tool::PositionTable& table, const std::vector<predict::Datums>& datums,
                const std::vector<char>& blank);
    void close();

private:
    void check(int status);

    std::string name_;
    int ncid_ = -1;
    std::size_t written_ = 0;
    int position_vars_[5] = {};  // position, longitude, latitude, outside, distance_km
    std::vector<int> level_vars_;
};

}  // namespace tides::datums_tool
