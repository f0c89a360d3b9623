// Defined in full, then written batch by batch as hyperslabs of positions; the numeric
// variables deflated with shuffle in chunks of 1024 positions, pre-fill off (every value is
// written, the missing ones as _FillValue). The coordinates are those the distances were taken
// from (the floats nearest to the text tides.out gives, or those of --at).
#include "datums_tool/datums_netcdf.h"

#include <netcdf.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "datum_table/datums_columns.h"
#include "failures/file_failure.h"
#include "tidy/netcdf_library.h"

namespace tides::datums_tool {

namespace {

// Stands for a missing value in two places that must agree: the _FillValue attributes set by the
// constructor and the numbers append stores.
constexpr float fill_value = NC_FILL_FLOAT;
constexpr std::size_t chunk_positions = 1024;
constexpr int deflate_level = 1;

// from_chars leaves value alone when it finds no number or one out of range, so such a text gives
// fill_value.
float coordinate(const std::string& text) {
    float value = fill_value;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

// Leaves the file fully defined, with the variable ids that append needs in position_vars_ and
// level_vars_. Since pre-fill is off, the batches appended later must add up to facts.positions.
DatumsNetcdf::DatumsNetcdf(std::string name, const std::string& path, const DatumsNetcdfFacts& facts)
    : name_(std::move(name)) {
    start_netcdf_library();
    // NC_CLOBBER because the caller's staging may already have made a file at this path; the
    // chunking and deflate below need NC_NETCDF4.
    check(nc_create(path.c_str(), NC_NETCDF4 | NC_CLOBBER, &ncid_));
    quiet_netcdf_library();  // again: the netCDF library, started by the call above, set its own
    int old_fill = 0;
    check(nc_set_fill(ncid_, NC_NOFILL, &old_fill));
    const auto put_text = [this](int var, const char* attribute, std::string_view text) {
        check(nc_put_att_text(ncid_, var, attribute, text.size(), text.data()));
    };
    const auto put_int = [this](int var, const char* attribute, int value) {
        check(nc_put_att_int(ncid_, var, attribute, NC_INT, 1, &value));
    };
    const bool yearly = facts.nodal == predict::NodalConvention::yearly;
    put_text(NC_GLOBAL, "Conventions", "CF-1.8");
    put_text(NC_GLOBAL, "title", "Tidal datums at positions, from the predicted tide of an epoch of whole years");
    put_text(NC_GLOBAL, "source", facts.source);
    put_text(NC_GLOBAL, "history", facts.history);
    put_int(NC_GLOBAL, "epoch_first_year", facts.epoch.first_year);
    put_int(NC_GLOBAL, "epoch_last_year", facts.epoch.last_year);
    put_text(NC_GLOBAL, "nodal_convention", yearly ? "yearly" : "instant");
    put_text(NC_GLOBAL, "constituents", facts.constituents);
    // last_year is included, so the end is the first instant of the year after: 2002 to 2020 reads
    // 1 January 2002 to 1 January 2021, 19 whole years.
    std::string comment =
        "Levels in metres relative to the mean sea level of the constituent database coastdata.tdb (MSL = 0: the "
        "predicted tide is a sum of cosines without a constant term), from the tide predicted from 1 January " +
        std::to_string(facts.epoch.first_year) + " 00:00 UTC to 1 January " +
        std::to_string(facts.epoch.last_year + 1) + " 00:00 UTC with the node factors and nodal phases " +
        (yearly ? std::string("of the middle of each calendar year") : std::string("of each instant")) +
        ". High and low waters are the turning points of the predicted elevation; MHHW and MLLW are means over "
        "tidal days of 24.84 hours from the epoch's start; MHWS and MLWS are MSL plus and minus the sum of the M2 "
        "and S2 amplitudes.";
    check(nc_put_att_double(ncid_, NC_GLOBAL, "max_distance_km", NC_DOUBLE, 1, &facts.max_distance_km));
    // No distance exceeds an infinite limit, so the sentence is left out; the attribute itself is
    // written either way.
    if (!std::isinf(facts.max_distance_km))
        comment += " The levels of positions farther than max_distance_km from the mesh are missing.";
    if (!facts.seasonal)
        comment += " The database has no seasonal constituent (Sa, Ssa): HAT and LAT bound the astronomical tide only.";
    put_text(NC_GLOBAL, "comment", comment);

    int dim = 0;
    check(nc_def_dim(ncid_, "position", facts.positions, &dim));
    // A chunk may not be longer than a fixed dimension: 300 positions give one chunk of 300, 5000
    // give five of 1024, the last partly used. With 0 positions the dimension's length equals
    // NC_UNLIMITED, and a chunk of 0 would be refused, so define leaves chunking and deflate out.
    const std::size_t chunk = std::min(chunk_positions, facts.positions);
    const auto define = [&](const char* var_name, nc_type type, const char* long_name) {
        int var = 0;
        check(nc_def_var(ncid_, var_name, type, 1, &dim, &var));
        if (chunk > 0) {
            check(nc_def_var_chunking(ncid_, var, NC_CHUNKED, &chunk));
            check(nc_def_var_deflate(ncid_, var, 1, 1, deflate_level));
        }
        put_text(var, "long_name", long_name);
        return var;
    };
    position_vars_[0] = define("position", NC_INT, "position number, as in tides.out");
    position_vars_[1] = define("longitude", NC_FLOAT, "longitude");
    put_text(position_vars_[1], "standard_name", "longitude");
    put_text(position_vars_[1], "units", "degrees_east");
    position_vars_[2] = define("latitude", NC_FLOAT, "latitude");
    put_text(position_vars_[2], "standard_name", "latitude");
    put_text(position_vars_[2], "units", "degrees_north");
    position_vars_[3] = define("outside", NC_BYTE,
                               "position outside the mesh: its constants are extrapolated from the nearest element");
    // The values pair in order with the words of flag_meanings, 0 with inside_mesh and 1 with
    // outside_mesh, and have the variable's own type, NC_BYTE.
    const std::array<signed char, 2> flags = {0, 1};
    check(nc_put_att_schar(ncid_, position_vars_[3], "flag_values", NC_BYTE, flags.size(), flags.data()));
    put_text(position_vars_[3], "flag_meanings", "inside_mesh outside_mesh");
    put_text(position_vars_[3], "coordinates", "longitude latitude");
    position_vars_[4] = define("distance_km", NC_FLOAT,
                               "distance from the mesh: 0 inside it, else to the nearest point of the element chosen");
    put_text(position_vars_[4], "units", "km");
    // Has to be of the variable's type and set before any data is written.
    check(nc_put_att_float(ncid_, position_vars_[4], "_FillValue", NC_FLOAT, 1, &fill_value));
    put_text(position_vars_[4], "coordinates", "longitude latitude");
    // level_vars_ takes the order of datum_columns, by which append finds the variable of column
    // c.
    for (const DatumColumn& column : datum_columns) {
        const std::string var_name(column.name);
        const std::string long_name(column.long_name);
        const int var = define(var_name.c_str(), NC_FLOAT, long_name.c_str());
        put_text(var, "units", "m");
        check(nc_put_att_float(ncid_, var, "_FillValue", NC_FLOAT, 1, &fill_value));
        put_text(var, "coordinates", "longitude latitude");
        level_vars_.push_back(var);
    }
    check(nc_enddef(ncid_));
}

// Closes a file that close() did not reach, as when an exception ends the run; ncid_ is -1 after
// close() or a failed check. The status is dropped, since a destructor should not throw.
DatumsNetcdf::~DatumsNetcdf() {
    quiet_netcdf_library();
    if (ncid_ >= 0) nc_close(ncid_);
}

// Clears ncid_ before fail_file, so that the destructor does not close the file again if that call
// throws.
void DatumsNetcdf::check(int status) {
    if (status == NC_NOERR) {
        forget_netcdf_failure();
        return;
    }
    const std::string cause = netcdf_failure_cause(status);
    ncid_ = -1;  // left to the library as it is (tidy/netcdf_library.h)
    fail_file(name_, 0, "cannot be written as NetCDF: " + cause);
}

// Writes each variable's slice from written_ on: after a first batch of 1000, one of 500 fills
// indices 1000 to 1499. datums and blank need an entry for each position number of the table.
void DatumsNetcdf::append(const predict_tool::PositionTable& table, const std::vector<predict::Datums>& datums,
                          const std::vector<char>& blank) {
    quiet_netcdf_library();
    const std::size_t n = table.numbers.size();
    if (n == 0) return;
    const std::size_t start = written_, count = n;
    std::vector<int> ints(n);
    std::vector<float> reals(n);
    std::vector<signed char> marks(n);
    for (std::size_t i = 0; i < n; ++i) ints[i] = static_cast<int>(table.numbers[i]);
    check(nc_put_vara_int(ncid_, position_vars_[0], &start, &count, ints.data()));
    // Text is parsed for both coordinates unless x and y both hold the whole batch, so a batch
    // never mixes the two sources.
    const bool floats = table.x.size() == n && table.y.size() == n;
    for (std::size_t i = 0; i < n; ++i) reals[i] = floats ? table.x[i] : coordinate(table.lon[i]);
    check(nc_put_vara_float(ncid_, position_vars_[1], &start, &count, reals.data()));
    for (std::size_t i = 0; i < n; ++i) reals[i] = floats ? table.y[i] : coordinate(table.lat[i]);
    check(nc_put_vara_float(ncid_, position_vars_[2], &start, &count, reals.data()));
    for (std::size_t i = 0; i < n; ++i) marks[i] = table.outside[i] ? 1 : 0;
    check(nc_put_vara_schar(ncid_, position_vars_[3], &start, &count, marks.data()));
    for (std::size_t i = 0; i < n; ++i)
        reals[i] = std::isfinite(table.distance_km[i]) ? static_cast<float>(table.distance_km[i]) : fill_value;
    check(nc_put_vara_float(ncid_, position_vars_[4], &start, &count, reals.data()));
    for (std::size_t c = 0; c < datum_columns.size(); ++c) {
        for (std::size_t i = 0; i < n; ++i) {
            const double level = datums[i].*datum_columns[c].level;
            // The same test as in append_datums_row, made on the double, so both outputs leave out
            // the same levels.
            reals[i] = blank[i] || !std::isfinite(level) ? fill_value : static_cast<float>(level);
        }
        check(nc_put_vara_float(ncid_, level_vars_[c], &start, &count, reals.data()));
    }
    // Moved only now, since all the variables of a batch share one start.
    written_ += n;
}

// To be called once, after the last append: a second call would pass -1 to nc_close and fail.
// Closing flushes what the library still holds, so a full disk may first show here, before the
// caller marks the output complete.
void DatumsNetcdf::close() {
    quiet_netcdf_library();
    const int status = nc_close(ncid_);
    if (status != NC_NOERR) check(status);
    ncid_ = -1;
}

}  // namespace tides::datums_tool
