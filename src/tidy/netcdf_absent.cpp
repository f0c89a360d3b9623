// The NetCDF output in a build without the netCDF C library: the command line refuses
// --netcdf (netcdf_available() is false), so nothing here is ever called.
#include "tidy/netcdf_file.h"

#include "failures/file_failure.h"

namespace tides {

struct NetcdfFile::Chunked {};

bool netcdf_available() { return false; }

NetcdfFile::NetcdfFile(std::string name, const std::string&, std::int32_t, const ConstituentTable&, float max_index,
                       bool, double max_distance_km, const std::string&, const std::string&, int)
    : name_(std::move(name)), max_index_(max_index), max_distance_km_(max_distance_km) {
    fail_file(name_, 0, "cannot be written: this build of tides_coastdata has no NetCDF library");
}

NetcdfFile::~NetcdfFile() = default;
void NetcdfFile::append(const TidyBatch&) {}
void NetcdfFile::close() {}
void NetcdfFile::check(int) {}
void NetcdfFile::check_hdf5(bool) {}

}  // namespace tides
