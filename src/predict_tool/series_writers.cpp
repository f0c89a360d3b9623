// A unit of the series is some whole positions over all instants, or one position over a block
// of instants, about 8192 rows either way; a unit of the extremes is as many positions as make
// about as many rows. With the text of one unit per thread and one batch's constants, the run
// stays well within 512 MiB.
#include "predict_tool/series_writers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "input/harmonic.h"
#include "parallel/ordered_loop.h"
#include "predict/extremes.h"
#include "predict/harmonic_sum.h"
#include "predict/utc_time.h"
#include "predict_tool/series_text.h"

namespace tides::predict_tool {

namespace {

constexpr std::size_t rows_per_unit = 8192;
constexpr std::size_t stamp_room = 32;   // a time's text (20 bytes, 24 at most) and what follows it
constexpr std::size_t prefix_room = 64;  // a row's position fields (number to distance), as most are

// Rows laid out in a buffer on the stack and handed to the unit's text in large pieces, so
// that a row's fields are written by plain stores rather than by appends of a few bytes each.
class RowBuffer {
public:
    explicit RowBuffer(std::string& text) : text_(text) {}
    // Room for `bytes` at the end of what is laid out (at most half the buffer).
    char* room(std::size_t bytes) {
        if (static_cast<std::size_t>(buffer_ + sizeof buffer_ - end_) < bytes) flush();
        return end_;
    }
    void advance(char* end) { end_ = end; }
    void flush() {
        text_.append(buffer_, end_);
        end_ = buffer_;
    }

private:
    std::string& text_;
    char buffer_[std::size_t{1} << 16];
    char* end_ = buffer_;
};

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
    ordered_for(
        units, threads,
        [&](std::size_t unit, std::string& out) {
            const std::size_t first_pos = split ? unit / blocks : unit * per_unit;
            const std::size_t end_pos = split ? first_pos + 1 : std::min(npos, first_pos + per_unit);
            const std::size_t first_time = split ? (unit % blocks) * rows_per_unit : 0;
            const std::size_t end_time = split ? std::min(instants.count, first_time + rows_per_unit) : instants.count;
            std::vector<double> times;
            for (std::size_t j = first_time; j < end_time; ++j) times.push_back(instants.at(j));
            predict::PhaseFrame frame;
            predict::convention_frame(model, nodal, times, frame);
            // Each instant's text once, in a slot of stamp_room bytes.
            std::vector<char> stamps(times.size() * stamp_room);
            std::vector<std::size_t> stamp_length(times.size());
            for (std::size_t j = 0; j < times.size(); ++j) {
                char text[stamp_room];
                const std::size_t length = static_cast<std::size_t>(predict::format_utc_time(times[j], text) - text);
                std::memcpy(stamps.data() + j * stamp_room, text, length);
                stamp_length[j] = length;
            }
            out.reserve((end_pos - first_pos) * times.size() * 80);
            RowBuffer rows(out);
            for (std::size_t i = first_pos; i < end_pos; ++i) {
                const std::string prefix = row_prefix(table, i);
                const bool no_datum = table.datum_level.empty();
                const double level = no_datum ? 0.0 : table.datum_level[i];
                // The prefix in a slot of prefix_room bytes when it fits, so that it too is copied
                // in one move of fixed size.
                const bool short_prefix = prefix.size() <= prefix_room;
                char slot[prefix_room] = {};
                if (short_prefix) std::memcpy(slot, prefix.data(), prefix.size());
                const std::size_t row_room =
                    std::max(prefix.size(), prefix_room) + stamp_room + quantity_count * (value_text_room + 1) + 1;
                for (std::size_t j = 0; j < times.size(); ++j) {
                    char* p = rows.room(row_room);
                    if (short_prefix)
                        std::memcpy(p, slot, prefix_room);
                    else
                        std::memcpy(p, prefix.data(), prefix.size());
                    p += prefix.size();
                    std::memcpy(p, stamps.data() + j * stamp_room, stamp_room);
                    p += stamp_length[j];
                    if (table.blank[i]) {
                        std::memcpy(p, ",,,\n", 4);
                        rows.advance(p + 4);
                        continue;
                    }
                    for (std::size_t q = 0; q < quantity_count; ++q) {
                        *p++ = ',';
                        const QuantityComponents& c = table.quantities[q];
                        const double value = predict::sum_at(frame, j, c.a_of(i, nhc), c.b_of(i, nhc));
                        // The elevation above the datum, blank where the level is not known.
                        if (q > 0 || no_datum)
                            p = put_value(p, value);
                        else if (!std::isnan(level))
                            p = put_value(p, value - level);
                    }
                    *p++ = '\n';
                    rows.advance(p);
                }
            }
            rows.flush();
        },
        [&](const std::string& text) { output.append(text); });
}

void write_extremes(const predict::TideModel& model, predict::NodalConvention nodal, const PositionTable& table,
                    double start, double end, TextOutput& output, int threads) {
    const std::size_t npos = table.numbers.size(), nhc = table.nhc;
    const double per_position = (end - start) / 86400.0 * 4.0 + 2.0;
    const std::size_t per_unit =
        std::clamp<std::size_t>(static_cast<std::size_t>(rows_per_unit / per_position), 1, 256);
    const std::size_t units = (npos + per_unit - 1) / per_unit;
    ordered_for(
        units, threads,
        [&](std::size_t unit, std::string& out) {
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
                    if (nodal == predict::NodalConvention::yearly)
                        predict::find_extremes_yearly(model, search, run, a, b, part);
                    else
                        predict::find_extremes(model, search, run, a, b, part);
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
        },
        [&](const std::string& text) { output.append(text); });
}

}  // namespace tides::predict_tool
