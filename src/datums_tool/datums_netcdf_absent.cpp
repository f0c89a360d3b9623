// The NetCDF output of tides_datums in a build without the netCDF C library: the command line
// refuses --netcdf (netcdf_available() is false), so nothing here is ever called.
#include "datums_tool/datums_netcdf.h"

#include "failures/file_failure.h"

namespace tides::datums_tool {

DatumsNetcdf::DatumsNetcdf(std::string name, const std::string&, const DatumsNetcdfFacts&) : name_(std::move(name)) {
    fail_file(name_, 0, "cannot be written: this build of tides_datums has no NetCDF library");
}
DatumsNetcdf::~DatumsNetcdf() = default;
void DatumsNetcdf::append(const predict_tool::PositionTable&, const std::vector<predict::Datums>&,
                          const std::vector<char>&) {}
void DatumsNetcdf::close() {}
void DatumsNetcdf::check(int) {}

}  // namespace tides::datums_tool
