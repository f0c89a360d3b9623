// Options of tides_predict. Both "--option value" and "--option=value" are taken. Every check
// of the line itself comes first, so that a refused line leaves every file as it was.
#include "predict_tool/command_line.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "predict/utc_time.h"

namespace tides::predict_tool {

const char usage_text[] =
    "Usage: tides_predict --start TIME --end TIME --step DURATION [options]\n"
    "       tides_predict --times FILE [options]\n"
    "       tides_predict --check-reference TIME [--skip-unknown]\n"
    "       tides_predict -h | --help | --version\n"
    "\n"
    "Predicts the tide (elevation, east and north velocity) at the positions of tides.out,\n"
    "in a directory where tides_coastdata has run, and writes predict.csv.\n"
    "\n"
    "  --start TIME, --end TIME  the range, ISO 8601 in UTC (2026-01-01T00:00Z, 2026-01-01)\n"
    "  --step DURATION           between instants: 30s, 10min, 1h, 1d\n"
    "  --times FILE              instants from FILE, one per line, instead of the range\n"
    "  --positions LIST          position numbers as in tides.out, e.g. 1,5,10-20 (all)\n"
    "  --output FILE             the series to FILE instead of predict.csv; - for stdout\n"
    "  --extremes FILE           high and low waters of the elevation in the range to FILE\n"
    "  --reference-time TIME     the database's nodal factors and equilibrium arguments,\n"
    "                            valid at TIME, instead of the astronomical arguments\n"
    "  --check-reference TIME    compare the database header with the arguments at TIME\n"
    "  --skip-unknown            leave out constituents the prediction table does not know\n"
    "  --max-rows N              the most rows an output may have (10000000)\n"
    "  -h, --help, --version     print this text or the version and exit\n";

const std::string_view fraction_refusal = "the times are written to the whole second: give no fraction of a second";

bool whole_seconds(double t) { return std::floor(t) == t; }

namespace {

double time_value(const std::string& option, const std::string& text) {
    const auto t = predict::parse_utc_time(text);
    if (!t) throw FileFailure(option + ": expected a time in UTC such as 2026-01-01T00:00Z or 2026-01-01, found \"" + text + "\"");
    return *t;
}

// An instant of the series: whole seconds, as the outputs write them.
double instant_value(const std::string& option, const std::string& text) {
    const double t = time_value(option, text);
    if (!whole_seconds(t)) throw FileFailure(option + ": " + std::string(fraction_refusal) + ", found \"" + text + "\"");
    return t;
}

}  // namespace

std::optional<std::vector<PositionRange>> parse_position_list(const std::string& text) {
    std::vector<PositionRange> ranges;
    std::string_view rest = text;
    const auto number = [](std::string_view s, long& out) {
        if (s.empty() || s.size() > 12) return false;
        const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), out);
        return error == std::errc() && end == s.data() + s.size() && out >= 1;
    };
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        const std::size_t dash = item.find('-');
        PositionRange r{};
        if (dash == std::string_view::npos) {
            if (!number(item, r.first)) return std::nullopt;
            r.last = r.first;
        } else if (!number(item.substr(0, dash), r.first) || !number(item.substr(dash + 1), r.last) || r.last < r.first) {
            return std::nullopt;
        }
        ranges.push_back(r);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return ranges;
}

Options parse_command_line(int argc, char** argv) {
    Options o;
    std::optional<std::string> start, end, step, positions, reference, check, max_rows;
    bool times = false;
    for (int k = 1; k < argc; ++k) {
        std::string arg = argv[k];
        std::optional<std::string> inline_value;
        if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
            inline_value = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
        }
        const auto value = [&]() -> std::string {
            if (inline_value) return *inline_value;
            if (k + 1 >= argc) throw UsageError("option " + arg + " needs a value");
            return argv[++k];
        };
        const auto once = [&](std::optional<std::string>& slot) {
            if (slot) throw UsageError("option " + arg + " given twice");
            slot = value();
        };
        const auto flag = [&](bool& slot) {
            if (inline_value) throw UsageError("option " + arg + " takes no value");
            slot = true;
        };
        if (arg == "--help" || arg == "-h") flag(o.help);
        else if (arg == "--version") flag(o.version);
        else if (arg == "--skip-unknown") flag(o.skip_unknown);
        else if (arg == "--start") once(start);
        else if (arg == "--end") once(end);
        else if (arg == "--step") once(step);
        else if (arg == "--positions") once(positions);
        else if (arg == "--reference-time") once(reference);
        else if (arg == "--check-reference") once(check);
        else if (arg == "--max-rows") once(max_rows);
        else if (arg == "--times") {
            if (times) throw UsageError("option --times given twice");
            times = true;
            o.times_file = value();
        } else if (arg == "--output") o.output = value();
        else if (arg == "--extremes") o.extremes = value();
        else throw UsageError("unknown argument " + std::string(argv[k]));
    }
    if (o.help || o.version) {
        if (argc != 2) throw UsageError("-h, --help and --version take no other argument");
        return o;
    }
    const bool range = start || end || step;
    if (check) {
        if (range || times || positions || reference || max_rows || o.output != "predict.csv" || !o.extremes.empty())
            throw UsageError("--check-reference takes no other option than --skip-unknown");
    } else if (range && times) {
        throw UsageError("give either --start, --end and --step or --times, not both");
    } else if (!times && !(start && end && step)) {
        throw UsageError(range ? "--start, --end and --step go together" : "no instants: give --start, --end and --step, or --times");
    }
    if (o.output.empty() || (times && o.times_file.empty())) throw UsageError("an empty file name");

    if (check) o.check_reference = time_value("--check-reference", *check);
    if (reference) o.reference_time = time_value("--reference-time", *reference);
    if (start) o.start = instant_value("--start", *start);
    if (end) o.end = instant_value("--end", *end);
    if (step) {
        o.step = predict::parse_duration(*step);
        if (!o.step) throw FileFailure("--step: expected a duration such as 30s, 10min, 1h or 1d, found \"" + *step + "\"");
        if (*o.step == 0.0) throw FileFailure("--step: a step of zero gives no series");
        if (!whole_seconds(*o.step))
            throw FileFailure("--step: the times are written to the whole second: give a whole number of seconds, found \"" +
                              *step + "\"");
    }
    if (max_rows) {
        std::uint64_t n = 0;
        const auto [end_of, error] = std::from_chars(max_rows->data(), max_rows->data() + max_rows->size(), n);
        if (max_rows->empty() || error != std::errc() || end_of != max_rows->data() + max_rows->size() || n == 0)
            throw FileFailure("--max-rows: expected a whole number from 1, found \"" + *max_rows + "\"");
        o.max_rows = n;
    }
    if (o.start && o.end && *o.end < *o.start)
        throw FileFailure("--end " + predict::format_utc_time(*o.end) + " is before --start " + predict::format_utc_time(*o.start));
    if (positions) {
        const auto list = parse_position_list(*positions);
        if (!list) throw FileFailure("--positions: expected numbers from 1 and ranges such as 1,5,10-20, found \"" + *positions + "\"");
        o.positions = *list;
    }
    return o;
}

}  // namespace tides::predict_tool
