// The file is defined in full with the netCDF library, and the coordinates and the names written;
// then the library closes it, and the HDF5 library under it opens it again to store the chunks of
// every variable over position as they are, compressed on the pool: the netCDF library would
// compress each chunk in its one writer's thread. A chunk holds 1024 whole positions; the rows of
// a chunk that a batch leaves incomplete wait for the next batch, so each chunk is compressed and
// written once, in position order, whatever the batches. A chunk is encoded by the filters its
// dataset was defined with, in their order (shuffle, then deflate), and stored with no filter
// skipped, so any reader decodes it as it decodes a chunk the library wrote; the last chunk is
// stored whole, as an edge chunk is, with zeros past the last position. Deflate runs at the
// level the dataset names with zlib's run-length strategy (matches of the byte before only): on
// shuffled floats it takes half the time of the default strategy for a file 3 % larger (on the
// benchmark's case 0.30 of the CSV's size against 0.29), and its output is a deflate stream like
// any other, so readers need nothing more; larger chunks gain under 1 % with it.
// The library's pre-fill is off, since every value is written, and the missing ones get
// _FillValue explicitly. The string variable stays unfiltered, as the library requires. Every
// call of the libraries is checked, each call first quieting them in the calling thread and a
// failure naming the system's cause (tidy/netcdf_library.h). A file that failed is never touched
// again (see there), and every file the run completes is closed before the process ends.
#include "tidy/netcdf_file.h"

#include <hdf5.h>
#include <netcdf.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "failures/file_failure.h"
#include "parallel/parallel_for.h"
#include "tidy/column_names.h"
#include "tidy/netcdf_library.h"

namespace tides {

static_assert(std::is_same_v<hid_t, std::int64_t>, "the header keeps an HDF5 identifier as std::int64_t");

// A variable over position: its dataset, the shape of a row (a position's values) and the rows
// held for the chunk not yet complete, then the batch's.
struct NetcdfFile::Chunked {
    hid_t dataset = -1;
    std::size_t value_size = 0;         // bytes of one value
    std::size_t row_values = 1;         // values of a position
    std::vector<H5Z_filter_t> filters;  // in the order they encode
    int deflate_level = 0;
    std::vector<unsigned char> rows;

    std::size_t row_size() const { return value_size * row_values; }
};

namespace {

constexpr float fill_value = NC_FILL_FLOAT;
constexpr std::size_t chunk_positions = 1024;
constexpr int deflate_level = 1;
constexpr int deflate_strategy = Z_RLE;

}  // namespace

bool netcdf_available() { return true; }

NetcdfFile::NetcdfFile(std::string name, const std::string& path, std::int32_t nout,
                       const ConstituentTable& constituents, float max_index, bool max_index_given,
                       double max_distance_km, const std::string& source, const std::string& history, int threads)
    : name_(std::move(name)), nout_(nout < 0 ? 0 : nout), nhc_(constituents.nhc < 0 ? 0 : constituents.nhc),
      max_index_(max_index), max_distance_km_(max_distance_km), threads_(std::max(threads, 1)) {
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
    chunk_positions_ = std::min(chunk_positions, static_cast<std::size_t>(nout_));
    const std::size_t chunk[2] = {chunk_positions_, static_cast<std::size_t>(nhc_)};
    std::vector<std::string> chunked_names;  // in the order of chunked_

    auto define = [&](const char* var_name, nc_type type, int rank, const int* dims, const char* long_name) {
        int var = 0;
        check(nc_def_var(ncid_, var_name, type, rank, dims, &var));
        const bool by_position = dims[0] == position_dim && chunk[0] > 0 && (rank == 1 || chunk[1] > 0);
        if (by_position && type != NC_STRING) {
            check(nc_def_var_chunking(ncid_, var, NC_CHUNKED, chunk));
            check(nc_def_var_deflate(ncid_, var, 1, 1, deflate_level));
            chunked_names.emplace_back(var_name);
        }
        put_text(var, "long_name", long_name);
        return var;
    };
    define("position", NC_INT, 1, &position_dim, "position number, as in tides.in and tides.out");
    int constituent = define("constituent", NC_STRING, 1, &constituent_dim, "tidal constituent");
    int frequency =
        define("frequency", NC_FLOAT, 1, &constituent_dim, "angular frequency of the constituent, as in coastdata.tdb");
    put_text(frequency, "units", "rad s-1");
    const int longitude = define("longitude", NC_FLOAT, 1, &position_dim, "longitude");
    put_text(longitude, "standard_name", "longitude");
    put_text(longitude, "units", "degrees_east");
    const int latitude = define("latitude", NC_FLOAT, 1, &position_dim, "latitude");
    put_text(latitude, "standard_name", "latitude");
    put_text(latitude, "units", "degrees_north");
    const int outside = define("outside", NC_BYTE, 1, &position_dim,
                               "position outside the mesh: its values are extrapolated from the nearest element");
    const std::array<signed char, 2> flags = {0, 1};
    check(nc_put_att_schar(ncid_, outside, "flag_values", NC_BYTE, flags.size(), flags.data()));
    put_text(outside, "flag_meanings", "inside_mesh outside_mesh");
    put_text(outside, "coordinates", "longitude latitude");
    const int proximity =
        define("proximity_index", NC_FLOAT, 1, &position_dim,
               "proximity index of the element chosen: 0 inside it, growing with the distance from it");
    put_text(proximity, "units", "1");
    put_text(proximity, "coordinates", "longitude latitude");
    const int element = define("element", NC_INT, 1, &position_dim, "number of the mesh element chosen");
    put_text(element, "coordinates", "longitude latitude");
    const int distance = define("distance_km", NC_FLOAT, 1, &position_dim,
                                "distance from the mesh: 0 inside it, else to the nearest point of the element chosen");
    put_text(distance, "units", "km");
    check(nc_put_att_float(ncid_, distance, "_FillValue", NC_FLOAT, 1, &fill_value));
    put_text(distance, "coordinates", "longitude latitude");

    const int value_dims[2] = {position_dim, constituent_dim};
    for (std::size_t v = 0; v < tidy_value_count; ++v) {
        const TidyValue& value = tidy_values[v];
        const std::string var_name(value.name);
        const std::string long_name(value.long_name);
        const int var = define(var_name.c_str(), NC_FLOAT, 2, value_dims, long_name.c_str());
        put_text(var, "units", value.cf_unit);
        check(nc_put_att_float(ncid_, var, "_FillValue", NC_FLOAT, 1, &fill_value));
        put_text(var, "coordinates", "longitude latitude");
        if (v == 0) put_text(var, "comment", "relative to the mean sea level of the constituent database");
    }
    check(nc_enddef(ncid_));

    std::vector<std::string> names;
    std::vector<const char*> texts;
    for (std::int32_t k = 1; k <= nhc_; ++k)
        names.emplace_back(trimmed_name(constituents.name[static_cast<std::size_t>(k)]));
    for (const std::string& n : names) texts.push_back(n.c_str());
    if (nhc_ > 0) {
        const std::size_t start = 0;
        const std::size_t count = texts.size();
        check(nc_put_vara_string(ncid_, constituent, &start, &count, texts.data()));
        check(nc_put_vara_float(ncid_, frequency, &start, &count, constituents.freq.data() + 1));
    }
    const int defined = ncid_;
    ncid_ = -1;
    check(nc_close(defined));

    // The same file through the HDF5 library, with the netCDF library's bounds on the format
    // versions of what it writes.
    const hid_t access = H5Pcreate(H5P_FILE_ACCESS);
    check_hdf5(access >= 0);
    check_hdf5(H5Pset_libver_bounds(access, H5F_LIBVER_EARLIEST, H5F_LIBVER_V18) >= 0);
    hdf5_file_ = H5Fopen(path.c_str(), H5F_ACC_RDWR, access);
    check_hdf5(hdf5_file_ >= 0);
    check_hdf5(H5Pclose(access) >= 0);
    chunked_.resize(chunked_names.size());
    for (std::size_t c = 0; c < chunked_.size(); ++c) {
        Chunked& variable = chunked_[c];
        variable.dataset = H5Dopen2(hdf5_file_, chunked_names[c].c_str(), H5P_DEFAULT);
        check_hdf5(variable.dataset >= 0);
        const hid_t type = H5Dget_type(variable.dataset);
        check_hdf5(type >= 0);
        variable.value_size = H5Tget_size(type);
        // in the byte order of the values in memory here
        const bool native = variable.value_size == 1 || H5Tget_order(type) == H5T_ORDER_LE;
        check_hdf5(variable.value_size > 0 && H5Tclose(type) >= 0);
        const hid_t creation = H5Dget_create_plist(variable.dataset);
        check_hdf5(creation >= 0);
        hsize_t dims[2] = {0, 0};
        const int rank = H5Pget_chunk(creation, 2, dims);
        check_hdf5(rank >= 1);
        variable.row_values = rank == 2 ? static_cast<std::size_t>(dims[1]) : 1;
        const int filters = H5Pget_nfilters(creation);
        check_hdf5(filters >= 0);
        bool known = native && dims[0] == chunk_positions_ && (rank == 1 || dims[1] == chunk[1]);
        for (int f = 0; f < filters; ++f) {
            unsigned flags = 0;
            unsigned config = 0;
            std::size_t nvalues = 1;
            unsigned values[1] = {0};
            const H5Z_filter_t filter =
                H5Pget_filter2(creation, static_cast<unsigned>(f), &flags, &nvalues, values, 0, nullptr, &config);
            check_hdf5(filter >= 0);
            known = known && (filter == H5Z_FILTER_SHUFFLE || (filter == H5Z_FILTER_DEFLATE && nvalues >= 1));
            if (filter == H5Z_FILTER_DEFLATE) variable.deflate_level = static_cast<int>(values[0]);
            variable.filters.push_back(filter);
        }
        check_hdf5(H5Pclose(creation) >= 0);
        if (!known) {
            failed_ = true;
            fail_file(name_, 0,
                      "cannot be written as NetCDF: the library stores " + chunked_names[c] +
                          " in a way this build does not encode");
        }
    }
}

NetcdfFile::~NetcdfFile() {
    if (failed_) return;  // left to the libraries as it is: see above
    quiet_netcdf_library();
    if (ncid_ >= 0) nc_close(ncid_);
    for (const Chunked& variable : chunked_) {
        if (variable.dataset >= 0) H5Dclose(variable.dataset);
    }
    if (hdf5_file_ >= 0) H5Fclose(hdf5_file_);
}

void NetcdfFile::check(int status) {
    if (status == NC_NOERR) {
        forget_netcdf_failure();
        return;
    }
    const std::string cause = netcdf_failure_cause(status);
    failed_ = true;
    fail_file(name_, 0, "cannot be written as NetCDF: " + cause);
}

void NetcdfFile::check_hdf5(bool done) { check(done ? NC_NOERR : NC_EHDFERR); }

namespace {

// A chunk of `chunk_size` bytes whose first `have` are `rows` (zeros after them), encoded by
// `filters` in their order: shuffle by values of `value_size` bytes, deflate at `deflate_level`.
std::vector<unsigned char> encoded_chunk(const unsigned char* rows, std::size_t have, std::size_t chunk_size,
                                         const std::vector<H5Z_filter_t>& filters, std::size_t value_size,
                                         int deflate_level) {
    std::vector<unsigned char> data(chunk_size, 0);
    std::memcpy(data.data(), rows, have);
    std::vector<unsigned char> scratch(chunk_size);
    for (const H5Z_filter_t filter : filters) {
        if (filter == H5Z_FILTER_SHUFFLE) {
            // byte b of every value, then byte b + 1 of every value
            const std::size_t size = value_size;
            const std::size_t count = data.size() / size;
            scratch.resize(data.size());
            for (std::size_t b = 0; b < size; ++b) {
                unsigned char* to = scratch.data() + b * count;
                const unsigned char* value = data.data() + b;
                for (std::size_t i = 0; i < count; ++i) to[i] = value[i * size];
            }
            std::copy(data.begin() + static_cast<std::ptrdiff_t>(count * size), data.end(),
                      scratch.begin() + static_cast<std::ptrdiff_t>(count * size));
        } else {
            z_stream stream{};
            scratch.resize(deflateBound(&stream, static_cast<uLong>(data.size())));
            if (deflateInit2(&stream, deflate_level, Z_DEFLATED, 15, 8, deflate_strategy) != Z_OK)
                throw std::bad_alloc();
            stream.next_in = data.data();
            stream.avail_in = static_cast<uInt>(data.size());
            stream.next_out = scratch.data();
            stream.avail_out = static_cast<uInt>(scratch.size());
            const int status = deflate(&stream, Z_FINISH);
            scratch.resize(stream.total_out);
            deflateEnd(&stream);
            if (status != Z_STREAM_END) throw std::bad_alloc();  // the only failure with room for the bound
        }
        data.swap(scratch);
    }
    return data;
}

}  // namespace

void NetcdfFile::append(const TidyBatch& batch) {
    quiet_netcdf_library();
    const std::size_t n = batch.facts.size();
    if (n == 0 || chunked_.empty()) return;
    const std::size_t first = static_cast<std::size_t>(batch.first - 1);
    const std::size_t held = first - held_from_;  // rows of the incomplete chunk, from the batch before
    const std::size_t end = first + n;
    const std::size_t nhc = static_cast<std::size_t>(nhc_);
    // The chunks complete now: the last one too once the last position is in.
    const std::size_t chunks = end >= static_cast<std::size_t>(nout_)
                                   ? (end - held_from_ + chunk_positions_ - 1) / chunk_positions_
                                   : (end - held_from_) / chunk_positions_;
    for (Chunked& variable : chunked_) variable.rows.resize((end - held_from_) * variable.row_size());

    // The batch's rows, a piece of positions per task; then the complete chunks, a chunk of a
    // variable per task.
    const std::size_t pieces = (n + chunk_positions_ - 1) / chunk_positions_;
    parallel_for(pieces, threads_, [&](std::size_t p) {
        const std::size_t begin = p * chunk_positions_;
        const std::size_t stop = std::min(n, begin + chunk_positions_);
        auto row = [&](std::size_t c, std::size_t j) {
            return chunked_[c].rows.data() + (held + j) * chunked_[c].row_size();
        };
        for (std::size_t j = begin; j < stop; ++j) {
            const PositionFacts& facts = batch.facts[j];
            const std::int32_t number = batch.first + static_cast<std::int32_t>(j);
            const signed char flag = facts.outside ? 1 : 0;
            std::memcpy(row(0, j), &number, sizeof number);
            std::memcpy(row(1, j), &facts.xout, sizeof facts.xout);
            std::memcpy(row(2, j), &facts.yout, sizeof facts.yout);
            std::memcpy(row(3, j), &flag, sizeof flag);
            std::memcpy(row(4, j), &facts.aemin, sizeof facts.aemin);
            std::memcpy(row(5, j), &facts.element, sizeof facts.element);
            const float distance = std::isnan(facts.distance_km) ? fill_value : facts.distance_km;
            std::memcpy(row(6, j), &distance, sizeof distance);
        }
        if (chunked_.size() < 7 + tidy_value_count) return;  // no constituent
        for (std::size_t v = 0; v < tidy_value_count; ++v) {
            for (std::size_t j = begin; j < stop; ++j) {
                const bool missing = values_missing(batch.facts[j], max_index_, max_distance_km_);
                float* values = reinterpret_cast<float*>(row(7 + v, j));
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
                    std::memcpy(values + k, &value, sizeof value);
                }
            }
        }
    });
    std::vector<std::vector<unsigned char>> encoded(chunked_.size() * chunks);
    parallel_for(encoded.size(), threads_, [&](std::size_t t) {
        const Chunked& variable = chunked_[t / chunks];
        const std::size_t chunk_size = chunk_positions_ * variable.row_size();
        const std::size_t from = (t % chunks) * chunk_size;
        encoded[t] = encoded_chunk(variable.rows.data() + from, std::min(chunk_size, variable.rows.size() - from),
                                   chunk_size, variable.filters, variable.value_size, variable.deflate_level);
    });

    // Stored variable by variable, each in position order.
    for (std::size_t t = 0; t < encoded.size(); ++t) {
        const hsize_t offset[2] = {static_cast<hsize_t>(held_from_ + (t % chunks) * chunk_positions_), 0};
        check_hdf5(H5Dwrite_chunk(chunked_[t / chunks].dataset, H5P_DEFAULT, 0, offset, encoded[t].size(),
                                  encoded[t].data()) >= 0);
        std::vector<unsigned char>().swap(encoded[t]);
    }
    const std::size_t written = std::min(chunks * chunk_positions_, end - held_from_);
    for (Chunked& variable : chunked_) {
        variable.rows.erase(variable.rows.begin(),
                            variable.rows.begin() + static_cast<std::ptrdiff_t>(written * variable.row_size()));
    }
    held_from_ += written;
}

void NetcdfFile::close() {
    quiet_netcdf_library();
    for (Chunked& variable : chunked_) {
        const hid_t dataset = variable.dataset;
        variable.dataset = -1;
        check_hdf5(H5Dclose(dataset) >= 0);
    }
    const hid_t file = hdf5_file_;
    hdf5_file_ = -1;
    check_hdf5(H5Fclose(file) >= 0);
}

}  // namespace tides
