// A unit of the series is some whole positions over all instants, or one position over a block
// of instants, about 8192 rows either way; a unit of the extremes is as many positions as make
// about as many rows. With the text of one unit per thread and one batch's constants, the run
// stays well within 512 MiB.
#include "predict_tool/series_writers.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "input/harmonic.h"
#include "parallel/ordered_loop.h"
#include "predict/extremes.h"
#include "predict/harmonic_sum.h"
#include "predict_tool/series_text.h"

namespace tides::predict_tool {

namespace {

constexpr std::size_t rows_per_unit = 8192;

// "number,lon,lat,outside,distance_km,": what every row of position i starts with.
std::string row_prefix(const PositionTable& table, std::size_t i) {
    std::string prefix;
    append_integer(prefix, table.numbers[i]);
    prefix += ',' + table.lon[i] + ',' + table.lat[i] + (table.outside[i] ? ",1," : ",0,");
    append_distance(prefix, table.distance_km[i]);
    prefix += ',';
    return prefix;
}

// The elevation above the table's datum at chosen position i: empty for an unknown level.
void append_elevation(std::string& out, const PositionTable& table, std::size_t i, double elevation) {
    if (table.datum_level.empty()) {
        append_value(out, elevation);
    } else if (const double level = table.datum_level[i]; !std::isnan(level)) {
        append_value(out, elevation - level);
    }
}

}  // namespace

void write_series(const predict::TideModel& model, predict::NodalConvention nodal, const PositionTable& table,
                  const Instants& instants, TextOutput& output, int threads) {
    const std::size_t npos = table.numbers.size(), nhc = table.nhc;
    // A unit is some whole positions over all instants, or one position over a block of them.
    const bool split = instants.count >= rows_per_unit;
    const std::size_t blocks = split ? (instants.count + rows_per_unit - 1) / rows_per_unit : 1;
    const std::size_t per_unit = split ? 1 : rows_per_unit / instants.count;
    const std::size_t units = split ? npos * blocks : (npos + per_unit - 1) / per_unit;
    ordered_for(units, threads, [&](std::size_t unit, std::string& out) {
        const std::size_t first_pos = split ? unit / blocks : unit * per_unit;
        const std::size_t end_pos = split ? first_pos + 1 : std::min(npos, first_pos + per_unit);
        const std::size_t first_time = split ? (unit % blocks) * rows_per_unit : 0;
        const std::size_t end_time = split ? std::min(instants.count, first_time + rows_per_unit) : instants.count;
        std::vector<double> times;
        for (std::size_t j = first_time; j < end_time; ++j) times.push_back(instants.at(j));
        predict::PhaseFrame frame;
        predict::convention_frame(model, nodal, times, frame);
        std::vector<std::string> stamps;
        for (double t : times) {
            std::string s;
            append_time(s, t);
            stamps.push_back(s);
        }
        out.reserve((end_pos - first_pos) * times.size() * 96);
        for (std::size_t i = first_pos; i < end_pos; ++i) {
            const std::string prefix = row_prefix(table, i);
            for (std::size_t j = 0; j < times.size(); ++j) {
                out += prefix;
                out += stamps[j];
                if (table.blank[i]) {
                    out += ",,,\n";
                    continue;
                }
                for (std::size_t q = 0; q < quantity_count; ++q) {
                    out += ',';
                    const QuantityComponents& c = table.quantities[q];
                    const double value = predict::sum_at(frame, j, c.a_of(i, nhc), c.b_of(i, nhc));
                    if (q == 0) append_elevation(out, table, i, value);
                    else append_value(out, value);
                }
                out += '\n';
            }
        }
    }, [&](const std::string& text) { output.append(text); });
}

void write_extremes(const predict::TideModel& model, predict::NodalConvention nodal, const PositionTable& table,
                    double start, double end, TextOutput& output, int threads) {
    const std::size_t npos = table.numbers.size(), nhc = table.nhc;
    const double per_position = (end - start) / 86400.0 * 4.0 + 2.0;
    const std::size_t per_unit = std::clamp<std::size_t>(static_cast<std::size_t>(rows_per_unit / per_position), 1, 256);
    const std::size_t units = (npos + per_unit - 1) / per_unit;
    ordered_for(units, threads, [&](std::size_t unit, std::string& out) {
        const std::size_t first = unit * per_unit, count = std::min(npos, first + per_unit) - first;
        std::vector<std::vector<predict::Extreme>> found(count);
        predict::ExtremeSearch search;
        search.start = start;
        search.end = end;
        // Runs of positions with values; a blank one has no high or low water.
        for (std::size_t i = 0; i < count;) {
            std::size_t run = 0;
            while (i + run < count && !table.blank[first + i + run]) ++run;
            std::vector<std::vector<predict::Extreme>> part(run);
            if (run > 0) {
                const double* a = table.elevation().a_of(first + i, nhc);
                const double* b = table.elevation().b_of(first + i, nhc);
                if (nodal == predict::NodalConvention::yearly) predict::find_extremes_yearly(model, search, run, a, b, part);
                else predict::find_extremes(model, search, run, a, b, part);
            }
            for (std::size_t r = 0; r < run; ++r) found[i + r] = std::move(part[r]);
            i += run + 1;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const std::string prefix = row_prefix(table, first + i);
            for (const predict::Extreme& e : found[i]) {
                out += prefix;
                append_time(out, e.time);
                out += ',';
                append_elevation(out, table, first + i, e.elevation);
                out += e.high ? ",high\n" : ",low\n";
            }
        }
    }, [&](const std::string& text) { output.append(text); });
}

}  // namespace tides::predict_tool
