// The compiled part of the Python module tides_coastdata (as tides_coastdata._core): a Model over
// the library's model (model/model.h), whose constants for arrays of positions are computed on
// every usable core with the interpreter's lock released (taken back briefly between slices of
// positions to let Ctrl-C and other signals through), the tool's renderer of a tides.out data
// line, and the tidy outputs' current ellipse and column names, so that the data frame and the
// Dataset hold the values and names of the tidy CSV; beside them the distance of each position
// from the mesh (locate/element_distance.h), the convention check of the run summary
// (tidy/run_summary.h), paired instants, the high and low waters and the tidal datums of the
// prediction library under either node-factor convention, and the tool's reading of instants. Positions arrive as contiguous 32-bit floats, finite,
// checked by the Python layer; results go straight into numpy arrays that the call allocates. A
// bad file and the node error come back as the tool words them; a position no element can serve
// (every proximity index overflowed) comes back flagged outside, element 0, with NaN values and
// distance, as tides_predict --at takes it.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "input/constituent_database.h"
#include "locate/element_distance.h"
#include "messages/run_messages.h"
#include "model/model.h"
#include "results/results_file.h"
#include "parallel/parallel_for.h"
#include "predict/constituents.h"
#include "predict/extremes.h"
#include "predict/harmonic_sum.h"
#include "predict/tide_model.h"
#include "predict/utc_time.h"
#include "predict/yearly_nodal.h"
#include "datum_table/datums_columns.h"
#include "datum_table/table_datums.h"
#include "failures/file_failure.h"
#include "tidy/column_names.h"
#include "tidy/current_ellipse.h"
#include "tidy/run_summary.h"

namespace py = pybind11;

namespace {

using FloatArray = py::array_t<float, py::array::c_style | py::array::forcecast>;

struct PyModel {
    std::shared_ptr<const tides::Model> model;
    tides::MeshExtent extent;  // of the mesh's nodes, for the convention check
};

PyModel open_model(std::string grd, std::string tdb, int threads) {
    py::gil_scoped_release unlocked;
    auto model = std::make_shared<const tides::Model>(std::move(grd), std::move(tdb),
                                                      threads > 0 ? threads : tides::usable_cores());
    const tides::MeshExtent extent = tides::mesh_extent(model->mesh());
    return PyModel{std::move(model), extent};
}

// element (int32), proximity_index (float32), outside (bool), harmonics (positions, nhc, 3, 2),
// distance_km (float32: 0 inside, as the tidy outputs keep it).
py::tuple constants(const PyModel& self, const FloatArray& x, const FloatArray& y, int threads) {
    if (x.ndim() != 1 || y.ndim() != 1 || x.shape(0) != y.shape(0)) {
        throw py::value_error("longitudes and latitudes must be one-dimensional arrays of the same length");
    }
    const tides::Model& model = *self.model;
    const std::size_t n = static_cast<std::size_t>(x.shape(0));
    const std::size_t nhc = static_cast<std::size_t>(model.nhc());
    py::array_t<std::int32_t> element(static_cast<py::ssize_t>(n));
    py::array_t<float> proximity(static_cast<py::ssize_t>(n));
    py::array_t<bool> outside(static_cast<py::ssize_t>(n));
    py::array_t<float> harmonics({static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(nhc),
                                  static_cast<py::ssize_t>(tides::quantity_count), py::ssize_t{2}});
    py::array_t<float> distance(static_cast<py::ssize_t>(n));
    static_assert(sizeof(tides::Harmonic) == tides::quantity_count * 2 * sizeof(float));
    std::vector<tides::ElementChoice> choices(n);
    const float* xs = x.data();
    const float* ys = y.data();
    auto* out = reinterpret_cast<tides::Harmonic*>(harmonics.mutable_data());
    std::int32_t* elements = element.mutable_data();
    float* indices = proximity.mutable_data();
    bool* flags = outside.mutable_data();
    float* distances = distance.mutable_data();
    // A signal's Python handler runs at the next slice; what it raises ends the call.
    auto signalled = [] {
        py::gil_scoped_acquire locked;
        return PyErr_CheckSignals() != 0;
    };
    try {
        py::gil_scoped_release unlocked;
        std::vector<char> unserved(n, 0);
        // The model stops at a position no element serves: the ones before it are complete, and
        // the call goes on from the one after it.
        for (std::size_t done = 0; done < n;) {
            try {
                model.constants(xs + done, ys + done, n - done, choices.data() + done, out + done * nhc,
                                threads > 0 ? threads : tides::usable_cores(), signalled);
                break;
            } catch (const tides::UnservedPosition& at) {
                unserved[done + at.at] = 1;
                done += at.at + 1;
            }
        }
        constexpr float nan = std::numeric_limits<float>::quiet_NaN();
        for (std::size_t j = 0; j < n; ++j) {
            elements[j] = choices[j].nne;
            indices[j] = choices[j].aemin;
            if (unserved[j] != 0) {
                flags[j] = true;
                distances[j] = nan;
                std::fill_n(reinterpret_cast<float*>(out + j * nhc), nhc * tides::quantity_count * 2, nan);
                continue;
            }
            flags[j] = tides::lies_outside(choices[j]);
            distances[j] = static_cast<float>(tides::distance_from_mesh_km(model.mesh(), choices[j], xs[j], ys[j]));
        }
    } catch (const tides::ConstantsStopped&) {
        throw py::error_already_set();  // the handler's exception, KeyboardInterrupt for Ctrl-C
    }
    return py::make_tuple(element, proximity, outside, harmonics, distance);
}

// The run summary's tally of positions (x, y) with their outside flags, fed in list order as a
// run feeds it: (positions, outside, the convention line without its "tides_coastdata: " and
// line end, or "").
py::tuple convention_check(const PyModel& self, const FloatArray& x, const FloatArray& y,
                           const py::array_t<bool, py::array::c_style | py::array::forcecast>& outside) {
    if (x.ndim() != 1 || y.ndim() != 1 || outside.ndim() != 1 || x.shape(0) != y.shape(0) ||
        outside.shape(0) != x.shape(0)) {
        throw py::value_error("convention_check takes n longitudes, latitudes and outside flags");
    }
    tides::RunTally tally;
    for (py::ssize_t j = 0; j < x.shape(0); ++j) {
        tides::PositionFacts facts;
        facts.xout = x.data()[j];
        facts.yout = y.data()[j];
        facts.outside = outside.data()[j];
        tides::tally_position(tally, self.extent, static_cast<std::int32_t>(j + 1), facts);
    }
    std::string line = tides::convention_line(tally);
    if (!line.empty()) {
        line.erase(0, line.find(": ") + 2);
        line.pop_back();
    }
    return py::make_tuple(tally.nout, tally.outside, line);
}

py::dict constituent_table(const PyModel& self) {
    const tides::ConstituentTable& table = self.model->constituents();
    const std::size_t nhc = static_cast<std::size_t>(self.model->nhc());
    py::list names;
    py::array_t<float> freq(static_cast<py::ssize_t>(nhc)), nfact(static_cast<py::ssize_t>(nhc)),
        eqarg(static_cast<py::ssize_t>(nhc));
    for (std::size_t k = 1; k <= nhc; ++k) {
        names.append(table.name[k]);
        freq.mutable_at(k - 1) = table.freq[k];
        nfact.mutable_at(k - 1) = table.nfact[k];
        eqarg.mutable_at(k - 1) = table.eqarg[k];
    }
    py::dict d;
    d["names"] = names;
    d["frequency"] = freq;
    d["nodal_factor"] = nfact;
    d["equilibrium_argument"] = eqarg;
    return d;
}

// The current ellipse of the tidy outputs (tidy/current_ellipse.h) from east and north velocity
// harmonics of one shape (..., 2): semi-major, semi-minor, inclination and phase as (..., 4).
// A missing (NaN) amplitude or phase gives a missing ellipse.
py::array_t<float> current_ellipse(const FloatArray& east, const FloatArray& north, int threads) {
    if (east.ndim() < 1 || east.shape(east.ndim() - 1) != 2 || north.ndim() != east.ndim() ||
        !std::equal(east.shape(), east.shape() + east.ndim(), north.shape())) {
        throw py::value_error("current_ellipse takes east and north harmonics of one shape (..., 2)");
    }
    std::vector<py::ssize_t> shape(east.shape(), east.shape() + east.ndim());
    shape.back() = 4;
    py::array_t<float> out(shape);
    const std::size_t n = static_cast<std::size_t>(east.size() / 2);
    const auto* u = reinterpret_cast<const tides::AmplitudePhase*>(east.data());
    const auto* v = reinterpret_cast<const tides::AmplitudePhase*>(north.data());
    float* e = out.mutable_data();
    {
        py::gil_scoped_release unlocked;
        constexpr std::size_t chunk = 16384;
        tides::parallel_for((n + chunk - 1) / chunk, threads > 0 ? threads : tides::usable_cores(), [&](std::size_t c) {
            for (std::size_t j = c * chunk; j < std::min(n, (c + 1) * chunk); ++j) {
                if (std::isnan(u[j].amp) || std::isnan(u[j].pha) || std::isnan(v[j].amp) || std::isnan(v[j].pha)) {
                    std::fill_n(e + 4 * j, 4, std::numeric_limits<float>::quiet_NaN());
                    continue;
                }
                const tides::CurrentEllipse ellipse = tides::current_ellipse(u[j], v[j]);
                e[4 * j] = ellipse.semi_major;
                e[4 * j + 1] = ellipse.semi_minor;
                e[4 * j + 2] = ellipse.inclination;
                e[4 * j + 3] = ellipse.phase;
            }
        });
    }
    return out;
}

// The tidy outputs' value table (tidy/column_names.h): for the ten values of a constituent,
// their name, unit in a CSV column name, CF unit and long name.
py::list tidy_values() {
    py::list values;
    for (const tides::TidyValue& value : tides::tidy_values) {
        values.append(py::make_tuple(std::string(value.name), std::string(value.unit), std::string(value.cf_unit),
                                     std::string(value.long_name)));
    }
    return values;
}

// The tides.out data lines (without line ends) of one constituent: harmonics (positions, 3, 2).
py::list data_lines(const FloatArray& x, const FloatArray& y, const FloatArray& harmonics) {
    if (x.ndim() != 1 || y.ndim() != 1 || x.shape(0) != y.shape(0) || harmonics.ndim() != 3 ||
        harmonics.shape(0) != x.shape(0) || harmonics.shape(1) != 3 || harmonics.shape(2) != 2) {
        throw py::value_error("data_lines takes n longitudes, n latitudes and harmonics of shape (n, 3, 2)");
    }
    py::list lines;
    const auto* entries = reinterpret_cast<const tides::Harmonic*>(harmonics.data());
    for (py::ssize_t j = 0; j < x.shape(0); ++j) {
        char prefix[tides::data_line_prefix];
        char line[tides::data_line_length];
        tides::render_position_prefix(prefix, x.data()[j], y.data()[j]);
        tides::render_data_line(line, prefix, entries[j]);
        lines.append(py::str(line, tides::data_line_length));
    }
    return lines;
}

// The columns of the database's constituents that the prediction table knows, after the check
// that each is what its name says (tides::predict::turns_at_its_speed, as tides_predict checks).
std::vector<std::size_t> predicted_columns(const std::vector<std::string>& names, const std::vector<double>& freq,
                                           bool skip_unknown) {
    std::vector<std::size_t> columns;
    for (std::size_t k = 0; k < names.size(); ++k) {
        const tides::predict::Constituent* c = tides::predict::find_constituent(names[k]);
        if (c == nullptr) {
            if (skip_unknown) continue;
            throw py::value_error("constituent \"" + names[k] +
                                  "\" is not in the prediction table (skip_unknown=True leaves it out)");
        }
        if (!tides::predict::turns_at_its_speed(*c, freq[k])) {
            const double speed = tides::predict::speed_radians_per_second(*c);
            char text[320];
            std::snprintf(text, sizeof text,
                          "constituent \"%s\" has the frequency %.10E rad/s, but %s turns at %.10E rad/s: it is "
                          "not what its name says",
                          names[k].c_str(), freq[k], c->name.c_str(), speed);
            throw py::value_error(text);
        }
        columns.push_back(k);
    }
    return columns;
}

using DoubleArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

// "instant" or "yearly": the node-factor convention (predict/yearly_nodal.h).
tides::predict::NodalConvention nodal_convention(const std::string& nodal) {
    if (nodal == "instant") return tides::predict::NodalConvention::instant;
    if (nodal == "yearly") return tides::predict::NodalConvention::yearly;
    throw py::value_error("nodal must be \"instant\" or \"yearly\", not \"" + nodal + "\"");
}

// The tide of n positions at the times, under the convention.
void predict_under(const tides::predict::TideModel& model, tides::predict::NodalConvention convention,
                   std::span<const double> times, std::size_t n, const double* amp, const double* pha, double* out) {
    if (convention == tides::predict::NodalConvention::yearly)
        tides::predict::predict_yearly(model, times, n, amp, pha, out);
    else
        tides::predict::predict(model, times, n, amp, pha, out);
}

// The tide at `times` (seconds since 1970 UTC) of positions whose harmonics are those of
// Model.constants, (positions, all constituents, 3, 2), taking the constituents at `columns`
// (named `names`), in the astronomical frame under the node-factor convention, into
// q[quantity] (elevation, east and north velocity), each positions x times, row by row.
// Positions are shared out over the threads in blocks; each block's amplitudes and phases of one
// quantity are gathered from the harmonics into a small buffer of its thread, so nothing of the
// size of the result is made beside it.
void predict_harmonics(const std::vector<std::string>& names, const DoubleArray& times, const FloatArray& harmonics,
                       const std::vector<std::size_t>& columns, double* const* q, int threads,
                       const std::string& nodal) {
    const tides::predict::NodalConvention convention = nodal_convention(nodal);
    std::vector<const tides::predict::Constituent*> table;
    for (const std::string& name : names) table.push_back(tides::predict::find_constituent(name));
    const std::size_t npos = static_cast<std::size_t>(harmonics.shape(0)),
                      all = static_cast<std::size_t>(harmonics.shape(1));
    const std::size_t nhc = names.size(), ntimes = static_cast<std::size_t>(times.shape(0));
    const float* h = harmonics.data();
    const double* t = times.data();
    py::gil_scoped_release unlocked;
    const tides::predict::TideModel model = tides::predict::astronomical_model(table);
    constexpr std::size_t block = 1024;
    tides::parallel_for((npos + block - 1) / block, threads > 0 ? threads : tides::usable_cores(), [&](std::size_t c) {
        const std::size_t first = c * block, n = std::min(npos, first + block) - first;
        std::vector<double> amp(n * nhc), pha(n * nhc);
        for (std::size_t quantity = 0; quantity < tides::quantity_count; ++quantity) {
            for (std::size_t i = 0; i < n; ++i) {
                const float* row = h + (first + i) * all * tides::quantity_count * 2;
                for (std::size_t k = 0; k < nhc; ++k) {
                    const float* pair = row + (columns[k] * tides::quantity_count + quantity) * 2;
                    amp[i * nhc + k] = pair[0];
                    pha[i * nhc + k] = pair[1];
                }
            }
            predict_under(model, convention, {t, ntimes}, n, amp.data(), pha.data(), q[quantity] + first * ntimes);
        }
    });
}

void check_harmonics(const std::vector<std::string>& names, const DoubleArray& times, const FloatArray& harmonics,
                     const std::vector<std::size_t>& columns) {
    if (harmonics.ndim() != 4 || harmonics.shape(2) != static_cast<py::ssize_t>(tides::quantity_count) ||
        harmonics.shape(3) != 2 || times.ndim() != 1 || columns.size() != names.size() ||
        std::any_of(columns.begin(), columns.end(),
                    [&](std::size_t k) { return k >= static_cast<std::size_t>(harmonics.shape(1)); })) {
        throw py::value_error(
            "predict takes harmonics of shape (positions, constituents, 3, 2) and a column for each name");
    }
}

// As predict_harmonics, into three (positions, times) arrays made here.
py::tuple predict_tide(const std::vector<std::string>& names, const DoubleArray& times, const FloatArray& harmonics,
                       const std::vector<std::size_t>& columns, int threads, const std::string& nodal) {
    check_harmonics(names, times, harmonics, columns);
    const auto shape = std::vector<py::ssize_t>{harmonics.shape(0), times.shape(0)};
    py::array_t<double> out[tides::quantity_count] = {py::array_t<double>(shape), py::array_t<double>(shape),
                                                      py::array_t<double>(shape)};
    double* q[tides::quantity_count];
    for (std::size_t k = 0; k < tides::quantity_count; ++k) q[k] = out[k].mutable_data();
    predict_harmonics(names, times, harmonics, columns, q, threads, nodal);
    return py::make_tuple(out[0], out[1], out[2]);
}

// As predict_harmonics, into three given (positions, times) float64 arrays, C-contiguous and
// writeable (rows of the caller's result, which is filled slice by slice).
void predict_into(const std::vector<std::string>& names, const DoubleArray& times, const FloatArray& harmonics,
                  const std::vector<std::size_t>& columns, std::vector<py::array> out, int threads,
                  const std::string& nodal) {
    check_harmonics(names, times, harmonics, columns);
    if (out.size() != tides::quantity_count) throw py::value_error("predict_into takes three result arrays");
    double* q[tides::quantity_count];
    for (std::size_t k = 0; k < tides::quantity_count; ++k) {
        py::array& a = out[k];
        if (!a.dtype().is(py::dtype::of<double>()) || !(a.flags() & py::array::c_style) || !a.writeable() ||
            a.ndim() != 2 || a.shape(0) != harmonics.shape(0) || a.shape(1) != times.shape(0)) {
            throw py::value_error(
                "predict_into takes C-contiguous writeable float64 arrays of shape (positions, times)");
        }
        q[k] = static_cast<double*>(a.mutable_data());
    }
    predict_harmonics(names, times, harmonics, columns, q, threads, nodal);
}

// The tide of position j at times[j] alone, for tracks: (positions,). Each value is the one
// predict_tide gives that position at that instant.
py::array_t<double> predict_pairs(const std::vector<std::string>& names, const DoubleArray& times,
                                  const DoubleArray& amp, const DoubleArray& pha, int threads,
                                  const std::string& nodal) {
    const tides::predict::NodalConvention convention = nodal_convention(nodal);
    std::vector<const tides::predict::Constituent*> table;
    for (const std::string& name : names) table.push_back(tides::predict::find_constituent(name));
    if (amp.ndim() != 2 || pha.ndim() != 2 || times.ndim() != 1 ||
        amp.shape(1) != static_cast<py::ssize_t>(names.size()) || pha.shape(0) != amp.shape(0) ||
        pha.shape(1) != amp.shape(1) || times.shape(0) != amp.shape(0)) {
        throw py::value_error(
            "predict_pairs takes one time per position and amplitudes and phases of shape "
            "(positions, constituents)");
    }
    const std::size_t npos = static_cast<std::size_t>(amp.shape(0)), nhc = names.size();
    py::array_t<double> out(static_cast<py::ssize_t>(npos));
    const double *a = amp.data(), *g = pha.data(), *t = times.data();
    double* q = out.mutable_data();
    {
        py::gil_scoped_release unlocked;
        const tides::predict::TideModel model = tides::predict::astronomical_model(table);
        constexpr std::size_t block = 256;
        tides::parallel_for((npos + block - 1) / block, threads > 0 ? threads : tides::usable_cores(),
                            [&](std::size_t c) {
                                for (std::size_t j = c * block; j < std::min(npos, (c + 1) * block); ++j) {
                                    predict_under(model, convention, {t + j, 1}, 1, a + j * nhc, g + j * nhc, q + j);
                                }
                            });
    }
    return out;
}

// The high and low waters of positions whose elevation amplitudes and phases of the named
// constituents are amp and pha (positions, constituents), from `start` to `end` (seconds since
// 1970), found as tides_predict finds them: (position from 0 (int64), time to the nearest second
// as the extremes file writes it (int64 seconds since 1970), elevation (float64), high (bool)),
// in position order, each position's in time order.
py::tuple extremes(const std::vector<std::string>& names, double start, double end, const DoubleArray& amp,
                   const DoubleArray& pha, int threads, const std::string& nodal) {
    const tides::predict::NodalConvention convention = nodal_convention(nodal);
    std::vector<const tides::predict::Constituent*> table;
    for (const std::string& name : names) table.push_back(tides::predict::find_constituent(name));
    if (amp.ndim() != 2 || pha.ndim() != 2 || amp.shape(1) != static_cast<py::ssize_t>(names.size()) ||
        pha.shape(0) != amp.shape(0) || pha.shape(1) != amp.shape(1)) {
        throw py::value_error("extremes takes amplitudes and phases of shape (positions, constituents)");
    }
    const std::size_t npos = static_cast<std::size_t>(amp.shape(0)), nhc = names.size();
    std::vector<double> a(npos * nhc), b(npos * nhc);
    std::vector<std::vector<tides::predict::Extreme>> found(npos);
    {
        py::gil_scoped_release unlocked;
        const tides::predict::TideModel model = tides::predict::astronomical_model(table);
        tides::predict::ExtremeSearch search;
        search.start = start;
        search.end = end;
        constexpr std::size_t block = 16;
        tides::parallel_for((npos + block - 1) / block, threads > 0 ? threads : tides::usable_cores(),
                            [&](std::size_t c) {
                                const std::size_t first = c * block, count = std::min(npos, first + block) - first;
                                tides::predict::to_components({amp.data() + first * nhc, count * nhc},
                                                              {pha.data() + first * nhc, count * nhc},
                                                              a.data() + first * nhc, b.data() + first * nhc);
                                std::vector<std::vector<tides::predict::Extreme>> part(count);
                                if (convention == tides::predict::NodalConvention::yearly)
                                    tides::predict::find_extremes_yearly(model, search, count, a.data() + first * nhc,
                                                                         b.data() + first * nhc, part);
                                else
                                    tides::predict::find_extremes(model, search, count, a.data() + first * nhc,
                                                                  b.data() + first * nhc, part);
                                for (std::size_t i = 0; i < count; ++i) found[first + i] = std::move(part[i]);
                            });
    }
    std::size_t rows = 0;
    for (const auto& f : found) rows += f.size();
    py::array_t<std::int64_t> position(static_cast<py::ssize_t>(rows)), time(static_cast<py::ssize_t>(rows));
    py::array_t<double> elevation(static_cast<py::ssize_t>(rows));
    py::array_t<bool> high(static_cast<py::ssize_t>(rows));
    std::size_t r = 0;
    for (std::size_t i = 0; i < npos; ++i) {
        for (const tides::predict::Extreme& e : found[i]) {
            position.mutable_at(r) = static_cast<std::int64_t>(i);
            time.mutable_at(r) = static_cast<std::int64_t>(std::floor(e.time + 0.5));  // as format_utc_time rounds
            elevation.mutable_at(r) = e.elevation;
            high.mutable_at(r) = e.high;
            ++r;
        }
    }
    return py::make_tuple(position, time, elevation, high);
}

// The datums (datum_table/datums_columns.h, in its column order) of positions whose elevation
// amplitudes and phases of the named constituents are amp and pha (positions, constituents),
// over the years first_year .. last_year: (positions, levels), as tides_datums computes them;
// NaN levels for a position with a NaN constant.
py::array_t<double> datums_of(const std::vector<std::string>& names, const DoubleArray& amp, const DoubleArray& pha,
                              int first_year, int last_year, const std::string& nodal, int threads) {
    const tides::predict::NodalConvention convention = nodal_convention(nodal);
    if (amp.ndim() != 2 || pha.ndim() != 2 || amp.shape(1) != static_cast<py::ssize_t>(names.size()) ||
        pha.shape(0) != amp.shape(0) || pha.shape(1) != amp.shape(1)) {
        throw py::value_error("datums takes amplitudes and phases of shape (positions, constituents)");
    }
    if (last_year < first_year) throw py::value_error("the epoch ends before it starts");
    std::vector<const tides::predict::Constituent*> table;
    for (const std::string& name : names) table.push_back(tides::predict::find_constituent(name));
    const std::size_t npos = static_cast<std::size_t>(amp.shape(0)), nhc = names.size();
    constexpr std::size_t nlevels = tides::datum_columns.size();
    py::array_t<double> out({static_cast<py::ssize_t>(npos), static_cast<py::ssize_t>(nlevels)});
    double* levels = out.mutable_data();
    {
        py::gil_scoped_release unlocked;
        const tides::predict::TideModel model = tides::predict::astronomical_model(table);
        std::vector<double> a(npos * nhc), b(npos * nhc);
        tides::predict::to_components({amp.data(), npos * nhc}, {pha.data(), npos * nhc}, a.data(), b.data());
        std::vector<tides::predict::Datums> datums;
        tides::table_datums(model, convention, tides::predict::DatumEpoch{first_year, last_year}, npos, a.data(),
                            b.data(), threads > 0 ? threads : tides::usable_cores(), datums);
        for (std::size_t i = 0; i < npos; ++i)
            for (std::size_t c = 0; c < nlevels; ++c)
                levels[i * nlevels + c] = datums[i].*tides::datum_columns[c].level;
    }
    return out;
}

py::list datum_names() {
    py::list names;
    for (const tides::DatumColumn& c : tides::datum_columns)
        names.append(py::make_tuple(std::string(c.name), std::string(c.long_name)));
    return names;
}

}  // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "The compiled core of tides_coastdata: the tool's locator and interpolation over arrays.";
    m.attr("__version__") = TIDES_VERSION;
    static py::exception<tides::FileFailure> file_error(m, "FileError");
    py::register_exception_translator([](std::exception_ptr raised) {
        try {
            if (raised) std::rethrow_exception(raised);
        } catch (const tides::FileFailure& failure) {
            PyErr_SetString(file_error.ptr(), failure.what());
        } catch (const tides::NodeError& error) {
            std::string lines;
            tides::append_node_error(lines, error.sought, error.found);
            while (!lines.empty() && lines.back() == '\n') lines.pop_back();
            PyErr_SetString(file_error.ptr(), lines.c_str());
        }
    });
    py::class_<PyModel>(m, "Model")
        .def_property_readonly("grd", [](const PyModel& self) { return self.model->grd(); })
        .def_property_readonly("tdb", [](const PyModel& self) { return self.model->tdb(); })
        .def_property_readonly("nhc", [](const PyModel& self) { return self.model->nhc(); })
        .def_property_readonly("ne", [](const PyModel& self) { return self.model->mesh().ne; })
        .def_property_readonly("np", [](const PyModel& self) { return self.model->mesh().np; })
        .def("constituent_table", &constituent_table)
        .def("tidy_stems", [](const PyModel& self) { return tides::constituent_stems(self.model->constituents()); })
        .def("constants", &constants, py::arg("x"), py::arg("y"), py::arg("threads") = 0)
        .def("convention_check", &convention_check, py::arg("x"), py::arg("y"), py::arg("outside"));
    m.def("open_model", &open_model, py::arg("grd"), py::arg("tdb"), py::arg("threads") = 0);
    m.attr("TIDY_VALUES") = tidy_values();
    m.def("current_ellipse", &current_ellipse, py::arg("east"), py::arg("north"), py::arg("threads") = 0);
    m.def("data_lines", &data_lines, py::arg("x"), py::arg("y"), py::arg("harmonics"));
    m.def("predicted_columns", &predicted_columns, py::arg("names"), py::arg("freq"), py::arg("skip_unknown"));
    m.def("predict", &predict_tide, py::arg("names"), py::arg("times"), py::arg("harmonics"), py::arg("columns"),
          py::arg("threads") = 0, py::arg("nodal") = "instant");
    m.def("predict_into", &predict_into, py::arg("names"), py::arg("times"), py::arg("harmonics"), py::arg("columns"),
          py::arg("out"), py::arg("threads") = 0, py::arg("nodal") = "instant");
    m.def("predict_pairs", &predict_pairs, py::arg("names"), py::arg("times"), py::arg("amp"), py::arg("pha"),
          py::arg("threads") = 0, py::arg("nodal") = "instant");
    m.def("extremes", &extremes, py::arg("names"), py::arg("start"), py::arg("end"), py::arg("amp"), py::arg("pha"),
          py::arg("threads") = 0, py::arg("nodal") = "instant");
    m.def("datums", &datums_of, py::arg("names"), py::arg("amp"), py::arg("pha"), py::arg("first_year"),
          py::arg("last_year"), py::arg("nodal") = "instant", py::arg("threads") = 0);
    m.attr("DATUMS") = datum_names();
    // The instants and durations of tides_predict's command line: seconds since 1970, or None.
    m.def(
        "parse_instant", [](const std::string& text, double now) { return tides::predict::parse_instant(text, now); },
        py::arg("text"), py::arg("now"));
    m.def(
        "parse_duration", [](const std::string& text) { return tides::predict::parse_duration(text); },
        py::arg("text"));
    m.def("usable_cores", &tides::usable_cores);
}
