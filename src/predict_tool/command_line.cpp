// Options of tides_predict. Both "--option value" and "--option=value" are taken. Every check
// of the line itself comes first, so that a refused line leaves every file as it was.
#include "predict_tool/command_line.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "parse/number_parse.h"
#include "predict/utc_time.h"
#include "predict_tool/option_walk.h"

namespace tides::predict_tool {

// Turns the arguments of tides_predict into one Options record, or throws. parse_command_line
// works in three passes: it gathers the options' texts through OptionWalk, checks which options
// may stand together, and then converts times, durations, counts and positions. The second pass
// throws UsageError, the third FileFailure. The order carries meaning: the combination checks
// guarantee a start before an end is computed from it. No file is opened here; file names are only
// stored.
const char usage_text[] =
    "Usage: tides_predict --at LON,LAT ... --start TIME --days N --step DURATION [options]\n"
    "       tides_predict --start TIME --end TIME --step DURATION [options]\n"
    "       tides_predict --times FILE [options]\n"
    "       tides_predict --check-reference TIME [--skip-unknown]\n"
    "       tides_predict -h | --help | --version\n"
    "\n"
    "Predicts the tide (elevation, east and north velocity) and writes predict.csv: at the\n"
    "positions of tides.out, in a directory where tides_coastdata has run, or at the positions\n"
    "of --at or --at-file, from coastdata.grd and coastdata.tdb alone. Times are in UTC.\n"
    "\n"
    "  --at LON,LAT              a position in degrees, in the mesh's convention; repeat for more\n"
    "  --at-file FILE            the positions of FILE instead, \"lon lat\" a line\n"
    "  --start TIME              now, today, a date (its 00:00 UTC), or ISO 8601 with Z or an\n"
    "                            offset: 2026-01-01T06:00Z, 2026-01-01T07:00+01:00\n"
    "  --end TIME                the last instant, or +DURATION after the start: +7d, +36h\n"
    "  --days N                  the end N days after the start, instead of --end\n"
    "  --step DURATION           between instants: 30s, 15m or 15min, 1h, 1d\n"
    "  --times FILE              instants from FILE, one per line, instead of the range\n"
    "  --positions LIST          position numbers as in tides.out, e.g. 1,5,10-20 (all)\n"
    "  --max-distance KM         values left blank at positions farther than KM from the\n"
    "                            mesh (default 10; inf keeps every value)\n"
    "  --output FILE             the series to FILE instead of predict.csv; - for stdout\n"
    "  --extremes FILE           high and low waters of the elevation to FILE; without\n"
    "                            --output, only them (no series, and no --step needed)\n"
    "  --reference-time TIME     the database's nodal factors and equilibrium arguments,\n"
    "                            valid at TIME, instead of the astronomical arguments\n"
    "  --check-reference TIME    compare the database header with the arguments at TIME\n"
    "  --skip-unknown            leave out constituents the prediction table does not know\n"
    "  --max-rows N              the most rows an output may have (10000000)\n"
    "  --nodal instant|yearly    node factors at each instant, or held at the middle of each\n"
    "                            calendar year as published tide tables take them (instant)\n"
    "  --datum LAT|MLLW|MSL      elevations above that datum, computed at each position over\n"
    "                            1983-2001 (MSL: the database's mean level, as without)\n"
    "  --datums FILE             the datum's levels from FILE, a datums.csv of tides_datums\n"
    "  -h, --help, --version     print this text or the version and exit\n";

// The header's extern declaration gives this constant external linkage, which a const at namespace
// scope would otherwise lack. As a string_view it has to become a std::string before it can be
// joined into a message.
const std::string_view fraction_refusal = "the times are written to the whole second: give no fraction of a second";

// The floor works for times before 1970 too: -1.5 goes to -2 and is refused, -2 stays. A NaN is
// never equal to itself, so it does not count as whole.
bool whole_seconds(double t) { return std::floor(t) == t; }

namespace {

constexpr const char* time_forms = "a time such as now, today, 2026-01-01 or 2026-01-01T06:00Z";

// Fractions of a second pass here. --reference-time and --check-reference call this directly,
// while the instants of the series go through instant_value.
double time_value(const std::string& option, const std::string& text, double now) {
    const auto t = predict::parse_instant(text, now);
    if (!t) throw FileFailure(option + ": expected " + time_forms + ", found \"" + text + "\"");
    return *t;
}

// An instant of the series: whole seconds, as the outputs write them.
double instant_value(const std::string& option, const std::string& text, double now) {
    const double t = time_value(option, text, now);
    // A fraction is refused rather than rounded, since the written time would otherwise differ
    // from the instant predicted.
    if (!whole_seconds(t))
        throw FileFailure(option + ": " + std::string(fraction_refusal) + ", found \"" + text + "\"");
    return t;
}

// The next value of a list of numbers separated by blanks, tabs or one comma.
bool next_value(std::string_view& rest, std::string_view& token) {
    std::size_t at = rest.find_first_not_of(" \t");
    // Nothing but blanks is left: the list has ended, and token keeps its former content.
    if (at == std::string_view::npos) return false;
    rest.remove_prefix(at);
    at = rest.find_first_of(" \t,");
    token = rest.substr(0, at);
    rest.remove_prefix(at == std::string_view::npos ? rest.size() : at);
    at = rest.find_first_not_of(" \t");
    // At most one comma goes with the value before it, blanks around it included, so "1 , 2" has a
    // single separator. In "1,,2" the second comma stays, the next token comes out empty and the
    // call returns false.
    if (at != std::string_view::npos && rest[at] == ',') rest.remove_prefix(at + 1);
    return !token.empty();
}

}  // namespace

// The calls must run in this order, as each one consumes part of text; && guarantees it. A third
// value, as in "1,2,3", refuses the text. lon may already be written when lat fails, so both count
// only when the result is true.
bool parse_lon_lat(std::string_view text, float& lon, float& lat) {
    std::string_view x, y, more;
    return next_value(text, x) && next_value(text, y) && !next_value(text, more) &&
           parse_free_real(x, lon) == ParseStatus::ok && parse_free_real(y, lat) == ParseStatus::ok;
}

// Items keep the order they were typed in, and repeats or overlaps are not merged: "5,1-3,2" gives
// 5-5, 1-3 and 2-2. Blanks are refused, because from_chars skips none.
std::optional<std::vector<PositionRange>> parse_position_list(const std::string& text) {
    std::vector<PositionRange> ranges;
    std::string_view rest = text;
    const auto number = [](std::string_view s, long& out) {
        // The limit of 12 characters bounds the text; a number too large for a long is reported by
        // from_chars itself. Comparing end with the end of the text refuses trailing characters
        // such as "5x", and out >= 1 refuses the -5 of "1--5".
        if (s.empty() || s.size() > 12) return false;
        const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), out);
        return error == std::errc() && end == s.data() + s.size() && out >= 1;
    };
    while (true) {
        const std::size_t comma = rest.find(',');
        // Without a comma the count is npos, and substr then takes all the rest.
        const std::string_view item = rest.substr(0, comma);
        const std::size_t dash = item.find('-');
        PositionRange r{};
        if (dash == std::string_view::npos) {
            if (!number(item, r.first)) return std::nullopt;
            r.last = r.first;
        } else if (!number(item.substr(0, dash), r.first) || !number(item.substr(dash + 1), r.last) ||
                   r.last < r.first) {
            return std::nullopt;
        }
        ranges.push_back(r);
        // The loop ends only on an item with no comma after it. A trailing comma as in "1,"
        // therefore leads to one more, empty item, which number refuses; an empty text fails the
        // same way.
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return ranges;
}

Options parse_command_line(int argc, char** argv, double now) {
    Options o;
    // The texts stay unconverted until the whole line is read. An optional keeps an option that
    // was not given apart from one given with an empty value, which the checks below treat
    // differently.
    std::optional<std::string> start, end, days, step, positions, reference, check, max_rows, output, max_distance,
        at_file, nodal, datum, datums;
    std::vector<std::string> at;
    // Kept beside o.times_file so that --times with an empty name is still seen as given, and
    // refused as an empty file name.
    bool times = false;
    OptionWalk walk(argc, argv);
    while (walk.next()) {
        const std::string& arg = walk.name();
        const auto value = [&] { return walk.value(); };
        const auto once = [&](std::optional<std::string>& slot) { walk.once(slot); };
        const auto flag = [&](bool& slot) { walk.flag(slot); };
        if (arg == "--help" || arg == "-h")
            flag(o.help);
        else if (arg == "--version")
            flag(o.version);
        else if (arg == "--skip-unknown")
            flag(o.skip_unknown);
        else if (arg == "--start")
            once(start);
        else if (arg == "--end")
            once(end);
        else if (arg == "--days")
            once(days);
        else if (arg == "--step")
            once(step);
        else if (arg == "--positions")
            once(positions);
        else if (arg == "--reference-time")
            once(reference);
        else if (arg == "--check-reference")
            once(check);
        else if (arg == "--max-rows")
            once(max_rows);
        else if (arg == "--max-distance")
            once(max_distance);
        else if (arg == "--at-file")
            once(at_file);
        else if (arg == "--at")
            at.push_back(value());
        else if (arg == "--nodal")
            once(nodal);
        else if (arg == "--datum")
            once(datum);
        else if (arg == "--datums")
            once(datums);
        else if (arg == "--times") {
            // The file name goes straight into the record and not through a slot of walk.once, so
            // the repeat is checked by hand.
            if (times) throw UsageError("option --times given twice");
            times = true;
            o.times_file = value();
        } else if (arg == "--output")
            output = value();
        else if (arg == "--extremes")
            o.extremes = value();
        else
            walk.unknown();
    }
    // Answered before the other checks, which would demand instants. An argc of 2 is the program's
    // name and this one option.
    if (o.help || o.version) {
        if (argc != 2) throw UsageError("-h, --help and --version take no other argument");
        return o;
    }
    // The extremes alone need no step: their search has its own.
    const bool series = output || o.extremes.empty();
    // One of the four is enough to count as a range, so --times with only a --step is refused as
    // well.
    const bool range = start || end || days || step;
    // Heading the chain, --check-reference also escapes the demand for instants in the last
    // branch.
    if (check) {
        if (range || times || positions || reference || max_rows || output || !o.extremes.empty() || max_distance ||
            !at.empty() || at_file || nodal || datum || datums)
            throw UsageError("--check-reference takes no other option than --skip-unknown");
    } else if (range && times) {
        throw UsageError("give either --start, --end and --step or --times, not both");
    } else if (end && days) {
        // Past this chain, a given --end or --days implies a --start: --times excludes both, and
        // the last branch refuses them without a start. The conversions below dereference o.start
        // on that ground. With --extremes alone, --start and --days suffice; the step is asked for
        // only when a series is written.
        throw UsageError("give either --end or --days, not both");
    } else if (!times && !(start && (end || days) && (step || !series))) {
        throw UsageError(range ? (series ? "--start, --end (or --days) and --step go together"
                                         : "--start and --end (or --days) go together")
                               : "no instants: give --start, --end and --step, or --times");
    }
    if (!at.empty() && at_file) throw UsageError("give either --at or --at-file, not both");
    if ((!at.empty() || at_file) && positions)
        throw UsageError("--positions chooses positions of tides.out; --at and --at-file give their own");
    if ((output && output->empty()) || (times && o.times_file.empty()) || (at_file && at_file->empty()) ||
        (datums && datums->empty()))
        throw UsageError("an empty file name");
    if (max_distance) {
        const auto limit = parse_max_distance(*max_distance);
        if (!limit)
            throw UsageError("--max-distance: expected a distance in km, 0 or more, or inf, found \"" + *max_distance +
                             "\"");
        o.max_distance_km = *limit;
    }
    // An empty name tells the rest of the tool to write no series. It cannot be confused with a
    // name the user gave, since an empty --output was refused above.
    o.output = series ? output.value_or("predict.csv") : std::string();
    if (at_file) o.at_file = *at_file;
    if (nodal) {
        if (*nodal == "yearly")
            o.nodal = predict::NodalConvention::yearly;
        else if (*nodal != "instant")
            throw UsageError("--nodal: expected instant or yearly, found \"" + *nodal + "\"");
    }
    // A reference model has no yearly curve, and asking for one throws std::invalid_argument
    // (yearly_nodal.h), so the pair is refused here. The test is on the convention and not on the
    // option's presence: --nodal instant goes with --reference-time.
    if (o.nodal == predict::NodalConvention::yearly && reference)
        throw UsageError(
            "--nodal yearly takes the node factors of each year's middle, --reference-time those of the "
            "database: give one of them");
    if (datum) {
        o.datum = parse_chart_datum(*datum);
        if (!o.datum) throw UsageError("--datum: expected LAT, MLLW or MSL, found \"" + *datum + "\"");
    }
    if (datums) {
        if (!datum) throw UsageError("--datums gives the levels of a --datum: name the datum");
        o.datums_file = *datums;
    }
    // MSL is exempt because it is the database's own mean level and needs no computed datum.
    // *datum is set whenever o.datum is.
    if (reference && o.datum && *o.datum != ChartDatum::MSL && !datums)
        throw UsageError("--datum " + *datum +
                         " with --reference-time needs its levels from --datums FILE: the "
                         "datums are computed from the astronomical arguments");

    // From here on values are converted, and a bad one is a FileFailure. Every time is read
    // against the same now, so "now" means one instant across the options.
    if (check) o.check_reference = time_value("--check-reference", *check, now);
    if (reference) o.reference_time = time_value("--reference-time", *reference, now);
    if (start) o.start = instant_value("--start", *start, now);
    // A leading plus marks a duration counted from the start, which is why --start is converted
    // first: +36h puts the end 129600 seconds after it.
    if (end && end->starts_with('+')) {
        const auto after = predict::parse_duration(std::string_view(*end).substr(1));
        if (!after)
            throw FileFailure("--end: expected a duration after the start such as +7d or +36h, found \"" + *end + "\"");
        o.end = *o.start + *after;
    } else if (end) {
        o.end = instant_value("--end", *end, now);
    }
    if (days) {
        double count = 0.0;
        // The fixed format takes no exponent: "1e3" stops at the e and is refused as not read to
        // its end. from_chars does accept "inf" and "nan", hence the isfinite test. Zero is
        // allowed and puts the end at the start.
        const auto [stop, error] =
            std::from_chars(days->data(), days->data() + days->size(), count, std::chars_format::fixed);
        if (error != std::errc() || stop != days->data() + days->size() || !std::isfinite(count) || count < 0.0)
            throw FileFailure("--days: expected a number of days such as 7 or 1.5, found \"" + *days + "\"");
        o.end = *o.start + count * 86400.0;
    }
    // The start is whole already, so a fraction here comes from the duration or the day count: 1.5
    // days are 129600 seconds and pass, 0.00001 days are 0.864 seconds and are refused.
    if (o.end && !whole_seconds(*o.end))
        throw FileFailure(std::string(end ? "--end" : "--days") + ": " + std::string(fraction_refusal) + ", found \"" +
                          (end ? *end : *days) + "\"");
    if (step) {
        // A step that is given is checked even when only the extremes are written and none is
        // needed.
        o.step = predict::parse_duration(*step);
        if (!o.step)
            throw FileFailure("--step: expected a duration such as 30s, 10min, 1h or 1d, found \"" + *step + "\"");
        if (*o.step == 0.0) throw FileFailure("--step: a step of zero gives no series");
        if (!whole_seconds(*o.step))
            throw FileFailure(
                "--step: the times are written to the whole second: give a whole number of seconds, found \"" + *step +
                "\"");
    }
    if (max_rows) {
        std::uint64_t n = 0;
        // Reading into an unsigned type refuses a minus sign instead of wrapping it to a huge
        // count, and a number beyond 64 bits comes back as an error.
        const auto [end_of, error] = std::from_chars(max_rows->data(), max_rows->data() + max_rows->size(), n);
        if (max_rows->empty() || error != std::errc() || end_of != max_rows->data() + max_rows->size() || n == 0)
            throw FileFailure("--max-rows: expected a whole number from 1, found \"" + *max_rows + "\"");
        o.max_rows = n;
    }
    // An end equal to the start passes. --days cannot fail here, its count being zero or more, so
    // the message may speak of --end.
    if (o.start && o.end && *o.end < *o.start)
        throw FileFailure("--end " + predict::format_utc_time(*o.end) + " is before --start " +
                          predict::format_utc_time(*o.start));
    if (positions) {
        // A list that parses holds at least one range, so a given --positions never turns into the
        // empty list that stands for all positions.
        const auto list = parse_position_list(*positions);
        if (!list)
            throw FileFailure("--positions: expected numbers from 1 and ranges such as 1,5,10-20, found \"" +
                              *positions + "\"");
        o.positions = *list;
    }
    // One longitude and one latitude are added per --at, in the order typed, so the same index in
    // both vectors is one position.
    for (std::size_t n = 0; n < at.size(); ++n) {
        float lon = 0.0f, lat = 0.0f;
        if (!parse_lon_lat(at[n], lon, lat))
            throw FileFailure("--at: expected a longitude and a latitude in degrees such as -69.72,41.84, found \"" +
                              at[n] + "\"");
        o.at.lon.push_back(lon);
        o.at.lat.push_back(lat);
    }
    return o;
}

}  // namespace tides::predict_tool
