// The file is defined in full, then written: the coordinates and the names at once, the values
// batch by batch as hyperslabs of whole positions. Storage is contiguous and the library's
// pre-fill is off, since every value is written; the missing ones get _FillValue explicitly.
// Every call of the library is checked, and its message goes into the failure line.
#include "tidy/netcdf_file.h"

#include <netcdf.h>

#include <array>
#include <vector>

#include "failures/file_failure.h"
#include "tidy/column_names.h"

namespace tides {

namespace {

constexpr float fill_value = NC_FILL_FLOAT;

void check(const std::string& name, int status) {
    if (status != NC_NOERR) fail_file(name, 0, std::string("cannot be written as NetCDF: ") + nc_strerror(status));
}

void put_text(const std::string& name, int ncid, int var, const char* attribute, std::string_view text) {
    check(name, nc_put_att_text(ncid, var, attribute, text.size(), text.data()));
}

}  // namespace

bool netcdf_available() { return true; }

NetcdfFile::NetcdfFile(std::string name, std::int32_t nout, const ConstituentTable& constituents, float max_index,
                       bool max_index_given)
    : name_(std::move(name)), nhc_(constituents.nhc < 0 ? 0 : constituents.nhc), max_index_(max_index) {
    check(name_, nc_create(name_.c_str(), NC_NETCDF4 | NC_CLOBBER, &ncid_));
    int old_fill = 0;
    check(name_, nc_set_fill(ncid_, NC_NOFILL, &old_fill));
    put_text(name_, ncid_, NC_GLOBAL, "Conventions", "CF-1.8");
    put_text(name_, ncid_, NC_GLOBAL, "title", "Tidal harmonic constants at positions, interpolated on a triangular mesh");
    put_text(name_, ncid_, NC_GLOBAL, "source", "tides_coastdata");
    if (max_index_given) {
        check(name_, nc_put_att_float(ncid_, NC_GLOBAL, "max_proximity_index", NC_FLOAT, 1, &max_index));
        put_text(name_, ncid_, NC_GLOBAL, "comment",
                 "the values of positions whose proximity index exceeds max_proximity_index are missing");
    }
    // A length of 0 would make a dimension unlimited; it is then also empty.
    int position_dim = 0;
    int constituent_dim = 0;
    check(name_, nc_def_dim(ncid_, "position", static_cast<std::size_t>(nout < 0 ? 0 : nout), &position_dim));
    check(name_, nc_def_dim(ncid_, "constituent", static_cast<std::size_t>(nhc_), &constituent_dim));
    const bool contiguous = nout > 0 && nhc_ > 0;

    auto define = [&](const char* var_name, nc_type type, int rank, const int* dims, const char* long_name) {
        int var = 0;
        check(name_, nc_def_var(ncid_, var_name, type, rank, dims, &var));
        if (contiguous || (rank == 1 && nout > 0 && dims[0] == position_dim)) {
            check(name_, nc_def_var_chunking(ncid_, var, NC_CONTIGUOUS, nullptr));
        }
        put_text(name_, ncid_, var, "long_name", long_name);
        return var;
    };
    int& position = position_vars_[0];
    position = define("position", NC_INT, 1, &position_dim, "position number, as in tides.in and tides.out");
    int constituent = define("constituent", NC_STRING, 1, &constituent_dim, "tidal constituent");
    int& longitude = position_vars_[1];
    longitude = define("longitude", NC_FLOAT, 1, &position_dim, "longitude");
    put_text(name_, ncid_, longitude, "standard_name", "longitude");
    put_text(name_, ncid_, longitude, "units", "degrees_east");
    int& latitude = position_vars_[2];
    latitude = define("latitude", NC_FLOAT, 1, &position_dim, "latitude");
    put_text(name_, ncid_, latitude, "standard_name", "latitude");
    put_text(name_, ncid_, latitude, "units", "degrees_north");
    int& outside = position_vars_[3];
    outside = define("outside", NC_BYTE, 1, &position_dim,
                     "position outside the mesh: its values are extrapolated from the nearest element");
    const std::array<signed char, 2> flags = {0, 1};
    check(name_, nc_put_att_schar(ncid_, outside, "flag_values", NC_BYTE, flags.size(), flags.data()));
    put_text(name_, ncid_, outside, "flag_meanings", "inside_mesh outside_mesh");
    put_text(name_, ncid_, outside, "coordinates", "longitude latitude");
    int& proximity = position_vars_[4];
    proximity = define("proximity_index", NC_FLOAT, 1, &position_dim,
                       "proximity index of the element chosen: 0 inside it, growing with the distance from it");
    put_text(name_, ncid_, proximity, "units", "1");
    put_text(name_, ncid_, proximity, "coordinates", "longitude latitude");
    int& element = position_vars_[5];
    element = define("element", NC_INT, 1, &position_dim, "number of the mesh element chosen");
    put_text(name_, ncid_, element, "coordinates", "longitude latitude");

    const int value_dims[2] = {position_dim, constituent_dim};
    for (std::size_t v = 0; v < tidy_value_count; ++v) {
        const TidyValue& value = tidy_values[v];
        const std::string var_name(value.name);
        const std::string long_name(value.long_name);
        int& var = value_vars_[v];
        var = define(var_name.c_str(), NC_FLOAT, 2, value_dims, long_name.c_str());
        put_text(name_, ncid_, var, "units", value.cf_unit);
        check(name_, nc_put_att_float(ncid_, var, "_FillValue", NC_FLOAT, 1, &fill_value));
        put_text(name_, ncid_, var, "coordinates", "longitude latitude");
    }
    check(name_, nc_enddef(ncid_));

    std::vector<std::string> names;
    std::vector<const char*> texts;
    for (std::int32_t k = 1; k <= nhc_; ++k) names.emplace_back(trimmed_name(constituents.name[static_cast<std::size_t>(k)]));
    for (const std::string& n : names) texts.push_back(n.c_str());
    if (nhc_ > 0) {
        const std::size_t start = 0;
        const std::size_t count = texts.size();
        check(name_, nc_put_vara_string(ncid_, constituent, &start, &count, texts.data()));
    }
}

NetcdfFile::~NetcdfFile() {
    if (ncid_ >= 0) nc_close(ncid_);
}

void NetcdfFile::append(const TidyBatch& batch) {
    const std::size_t n = batch.facts.size();
    if (n == 0) return;
    const std::size_t start[2] = {static_cast<std::size_t>(batch.first - 1), 0};
    const std::size_t count[2] = {n, static_cast<std::size_t>(nhc_)};
    std::vector<int> ints(n);
    std::vector<float> reals(n);
    std::vector<signed char> flags(n);
    for (std::size_t j = 0; j < n; ++j) ints[j] = batch.first + static_cast<std::int32_t>(j);
    check(name_, nc_put_vara_int(ncid_, position_vars_[0], start, count, ints.data()));
    for (std::size_t j = 0; j < n; ++j) reals[j] = batch.facts[j].xout;
    check(name_, nc_put_vara_float(ncid_, position_vars_[1], start, count, reals.data()));
    for (std::size_t j = 0; j < n; ++j) reals[j] = batch.facts[j].yout;
    check(name_, nc_put_vara_float(ncid_, position_vars_[2], start, count, reals.data()));
    for (std::size_t j = 0; j < n; ++j) flags[j] = batch.facts[j].outside ? 1 : 0;
    check(name_, nc_put_vara_schar(ncid_, position_vars_[3], start, count, flags.data()));
    for (std::size_t j = 0; j < n; ++j) reals[j] = batch.facts[j].aemin;
    check(name_, nc_put_vara_float(ncid_, position_vars_[4], start, count, reals.data()));
    for (std::size_t j = 0; j < n; ++j) ints[j] = batch.facts[j].element;
    check(name_, nc_put_vara_int(ncid_, position_vars_[5], start, count, ints.data()));
    if (nhc_ == 0) return;

    const std::size_t nhc = static_cast<std::size_t>(nhc_);
    std::vector<float> values(n * nhc);
    for (std::size_t v = 0; v < tidy_value_count; ++v) {
        for (std::size_t j = 0; j < n; ++j) {
            const bool missing = values_missing(batch.facts[j], max_index_);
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
        check(name_, nc_put_vara_float(ncid_, value_vars_[v], start, count, values.data()));
    }
}

void NetcdfFile::close() {
    const int id = ncid_;
    ncid_ = -1;
    check(name_, nc_close(id));
}

}  // namespace tides
