// The file is defined in full, then written: the coordinates and the names at once, the values
// batch by batch as hyperslabs of whole positions. A chunk holds 1024 whole positions, so the
// batches (multiples of 1024 positions) fill whole chunks and each chunk is compressed once; the
// library's pre-fill is off, since every value is written, and the missing ones get _FillValue
// explicitly. The string variable stays unfiltered, as the library requires. Every call of the
// library is checked, each call first quieting the library in the calling thread and a failure
// naming the system's cause (tidy/netcdf_library.h). A file that failed is never touched again
// (see there), and every file the run completes is closed before the process ends.
#include "tidy/netcdf_file.h"

#include <netcdf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "failures/file_failure.h"
#include "tidy/column_names.h"
#include "tidy/netcdf_library.h"

namespace tides {

namespace {

constexpr float fill_value = NC_FILL_FLOAT;
constexpr std::size_t chunk_positions = 1024;
constexpr int deflate_level = 1;

}  // namespace

bool netcdf_available() { return true; }

NetcdfFile::NetcdfFile(std::string name, const std::string& path, std::int32_t nout,
                       const ConstituentTable& constituents, float max_index, bool max_index_given,
                       double max_distance_km, const std::string& source, const std::string& history)
    : name_(std::move(name)), nhc_(constituents.nhc < 0 ? 0 : constituents.nhc), max_index_(max_index),
      max_distance_km_(max_distance_km) {
    start_netcdf_library();
    check(nc_create(path.c_str(), NC_NETCDF4 | NC_CLOBBER, &ncid_));
    quiet_netcdf_library();  // again: the netCDF library, started by the call above, set its own
    int old_fill = 0;
    check(nc_set_fill(ncid_, NC_NOFILL, &old_fill));
    auto put_text = [this](int var, const char* attribute, std::string_view text) {
        check(nc_put_att_text(ncid_, var, attribute, text.size(), text.data()));
    };
    put_text(NC_GLOBAL, "Conventions", "CF-1.8");
    put_text(NC_GLOBAL, "title", "Tidal harmonic constants at positions, interpolated on a triangular mesh");
    put_text(NC_GLOBAL, "source", source);
    put_text(NC_GLOBAL, "history", history);
    std::string comment =
        "Elevations are relative to the mean sea level of the constituent database coastdata.tdb; phases are "
        "phase lags in degrees, as the database gives them; the values come from the database's nodes, "
        "interpolated on the mesh coastdata.grd.";
    if (max_index_given) {
        check(nc_put_att_float(ncid_, NC_GLOBAL, "max_proximity_index", NC_FLOAT, 1, &max_index));
        comment += " The values of positions whose proximity index exceeds max_proximity_index are missing.";
    }
    check(nc_put_att_double(ncid_, NC_GLOBAL, "max_distance_km", NC_DOUBLE, 1, &max_distance_km));
    if (!std::isinf(max_distance_km))
        comment += " The values of positions farther than max_distance_km from the mesh are missing.";
    put_text(NC_GLOBAL, "comment", comment);
    // A length of 0 would make a dimension unlimited; it is then also empty.
    int position_dim = 0;
    int constituent_dim = 0;
    check(nc_def_dim(ncid_, "position", static_cast<std::size_t>(nout < 0 ? 0 : nout), &position_dim));
    check(nc_def_dim(ncid_, "constituent", static_cast<std::size_t>(nhc_), &constituent_dim));
    const std::size_t chunk[2] = {std::min(chunk_positions, static_cast<std::size_t>(nout < 0 ? 0 : nout)),
                                  static_cast<std::size_t>(nhc_)};

    auto define = [&](const char* var_name, nc_type type, int rank, const int* dims, const char* long_name) {
        int var = 0;
        check(nc_def_var(ncid_, var_name, type, rank, dims, &var));
        const bool by_position = dims[0] == position_dim && chunk[0] > 0 && (rank == 1 || chunk[1] > 0);
        if (by_position && type != NC_STRING) {
            check(nc_def_var_chunking(ncid_, var, NC_CHUNKED, chunk));
            check(nc_def_var_deflate(ncid_, var, 1, 1, deflate_level));
        }
        put_text(var, "long_name", long_name);
        return var;
    };
    int& position = position_vars_[0];
    position = define("position", NC_INT, 1, &position_dim, "position number, as in tides.in and tides.out");
    int constituent = define("constituent", NC_STRING, 1, &constituent_dim, "tidal constituent");
    int frequency = define("frequency", NC_FLOAT, 1, &constituent_dim,
                           "angular frequency of the constituent, as in coastdata.tdb");
    put_text(frequency, "units", "rad s-1");
    int& longitude = position_vars_[1];
    longitude = define("longitude", NC_FLOAT, 1, &position_dim, "longitude");
    put_text(longitude, "standard_name", "longitude");
    put_text(longitude, "units", "degrees_east");
    int& latitude = position_vars_[2];
    latitude = define("latitude", NC_FLOAT, 1, &position_dim, "latitude");
    put_text(latitude, "standard_name", "latitude");
    put_text(latitude, "units", "degrees_north");
    int& outside = position_vars_[3];
    outside = define("outside", NC_BYTE, 1, &position_dim,
                     "position outside the mesh: its values are extrapolated from the nearest element");
    const std::array<signed char, 2> flags = {0, 1};
    check(nc_put_att_schar(ncid_, outside, "flag_values", NC_BYTE, flags.size(), flags.data()));
    put_text(outside, "flag_meanings", "inside_mesh outside_mesh");
    put_text(outside, "coordinates", "longitude latitude");
    int& proximity = position_vars_[4];
    proximity = define("proximity_index", NC_FLOAT, 1, &position_dim,
                       "proximity index of the element chosen: 0 inside it, growing with the distance from it");
    put_text(proximity, "units", "1");
    put_text(proximity, "coordinates", "longitude latitude");
    int& element = position_vars_[5];
    element = define("element", NC_INT, 1, &position_dim, "number of the mesh element chosen");
    put_text(element, "coordinates", "longitude latitude");
    int& distance = position_vars_[6];
    distance = define("distance_km", NC_FLOAT, 1, &position_dim,
                      "distance from the mesh: 0 inside it, else to the nearest point of the element chosen");
    put_text(distance, "units", "km");
    check(nc_put_att_float(ncid_, distance, "_FillValue", NC_FLOAT, 1, &fill_value));
    put_text(distance, "coordinates", "longitude latitude");

    const int value_dims[2] = {position_dim, constituent_dim};
    for (std::size_t v = 0; v < tidy_value_count; ++v) {
        const TidyValue& value = tidy_values[v];
        const std::string var_name(value.name);
        const std::string long_name(value.long_name);
        int& var = value_vars_[v];
        var = define(var_name.c_str(), NC_FLOAT, 2, value_dims, long_name.c_str());
        put_text(var, "units", value.cf_unit);
        check(nc_put_att_float(ncid_, var, "_FillValue", NC_FLOAT, 1, &fill_value));
        put_text(var, "coordinates", "longitude latitude");
        if (v == 0) put_text(var, "comment", "relative to the mean sea level of the constituent database");
    }
    check(nc_enddef(ncid_));

    std::vector<std::string> names;
    std::vector<const char*> texts;
    for (std::int32_t k = 1; k <= nhc_; ++k) names.emplace_back(trimmed_name(constituents.name[static_cast<std::size_t>(k)]));
    for (const std::string& n : names) texts.push_back(n.c_str());
    if (nhc_ > 0) {
        const std::size_t start = 0;
        const std::size_t count = texts.size();
        check(nc_put_vara_string(ncid_, constituent, &start, &count, texts.data()));
        check(nc_put_vara_float(ncid_, frequency, &start, &count, constituents.freq.data() + 1));
    }
}

NetcdfFile::~NetcdfFile() {
    quiet_netcdf_library();
    if (ncid_ >= 0) nc_close(ncid_);
}

void NetcdfFile::check(int status) {
    if (status == NC_NOERR) {
        forget_netcdf_failure();
        return;
    }
    const std::string cause = netcdf_failure_cause(status);
    ncid_ = -1;  // left to the library as it is: see above
    fail_file(name_, 0, "cannot be written as NetCDF: " + cause);
}

void NetcdfFile::append(const TidyBatch& batch) {
    quiet_netcdf_library();
    const std::size_t n = batch.facts.size();
    if (n == 0) return;
    const std::size_t start[2] = {static_cast<std::size_t>(batch.first - 1), 0};
    const std::size_t count[2] = {n, static_cast<std::size_t>(nhc_)};
    std::vector<int> ints(n);
    std::vector<float> reals(n);
    std::vector<signed char> flags(n);
    for (std::size_t j = 0; j < n; ++j) ints[j] = batch.first + static_cast<std::int32_t>(j);
    check(nc_put_vara_int(ncid_, position_vars_[0], start, count, ints.data()));
    for (std::size_t j = 0; j < n; ++j) reals[j] = batch.facts[j].xout;
    check(nc_put_vara_float(ncid_, position_vars_[1], start, count, reals.data()));
    for (std::size_t j = 0; j < n; ++j) reals[j] = batch.facts[j].yout;
    check(nc_put_vara_float(ncid_, position_vars_[2], start, count, reals.data()));
    for (std::size_t j = 0; j < n; ++j) flags[j] = batch.facts[j].outside ? 1 : 0;
    check(nc_put_vara_schar(ncid_, position_vars_[3], start, count, flags.data()));
    for (std::size_t j = 0; j < n; ++j) reals[j] = batch.facts[j].aemin;
    check(nc_put_vara_float(ncid_, position_vars_[4], start, count, reals.data()));
    for (std::size_t j = 0; j < n; ++j) ints[j] = batch.facts[j].element;
    check(nc_put_vara_int(ncid_, position_vars_[5], start, count, ints.data()));
    for (std::size_t j = 0; j < n; ++j) {
        const float d = batch.facts[j].distance_km;
        reals[j] = std::isnan(d) ? fill_value : d;
    }
    check(nc_put_vara_float(ncid_, position_vars_[6], start, count, reals.data()));
    if (nhc_ == 0) return;

    const std::size_t nhc = static_cast<std::size_t>(nhc_);
    std::vector<float> values(n * nhc);
    for (std::size_t v = 0; v < tidy_value_count; ++v) {
        for (std::size_t j = 0; j < n; ++j) {
            const bool missing = values_missing(batch.facts[j], max_index_, max_distance_km_);
            for (std::size_t k = 0; k < nhc; ++k) {
                const std::size_t at = j * nhc + k;
                float value = fill_value;
                if (!missing) {
                    if (v < 6) {
                        const AmplitudePhase& q = batch.harmonics[at].quantities[v / 2];
                        value = v % 2 == 0 ? q.amp : q.pha;
                    } else {
                        const CurrentEllipse& e = batch.ellipses[at];
                        const float parts[4] = {e.semi_major, e.semi_minor, e.inclination, e.phase};
                        value = parts[v - 6];
                    }
                }
                values[at] = value;
            }
        }
        check(nc_put_vara_float(ncid_, value_vars_[v], start, count, values.data()));
    }
}

void NetcdfFile::close() {
    quiet_netcdf_library();
    const int status = nc_close(ncid_);
    if (status != NC_NOERR) check(status);
    ncid_ = -1;
}

}  // namespace tides
