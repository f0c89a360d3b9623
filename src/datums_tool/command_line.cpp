// Options of tides_datums, in the forms tides_predict takes ("--option value" and
// "--option=value"); every check of the line itself comes before any file is touched.
#include "datums_tool/command_line.h"

#include <charconv>
#include <string_view>

#include "failures/file_failure.h"
#include "predict_tool/option_walk.h"
#include "tidy/netcdf_file.h"

namespace tides::datums_tool {

// The output name and the nodal convention given here in parentheses repeat defaults set in
// Options, so a default changed there has to be changed here as well.
const char usage_text[] =
    "Usage: tides_datums [options]\n"
    "       tides_datums --at LON,LAT ... [options]\n"
    "       tides_datums -h | --help | --version\n"
    "\n"
    "Computes the tidal datums (HAT, MHHW, MHW, MTL, DTL, MLW, MLLW, LAT, the ranges and\n"
    "inequalities, MHWS, MLWS) from the predicted tide of an epoch of whole years and writes\n"
    "datums.csv: at the positions of tides.out, in a directory where tides_coastdata has run,\n"
    "or at those of --at or --at-file, from coastdata.grd and coastdata.tdb alone. Levels in\n"
    "metres relative to the mean sea level of the database.\n"
    "\n"
    "  --at LON,LAT           a position in degrees, in the mesh's convention; repeat for more\n"
    "  --at-file FILE         the positions of FILE instead, \"lon lat\" a line\n"
    "  --epoch FIRST-LAST     the epoch, whole calendar years inclusive (1983-2001)\n"
    "  --nodal instant|yearly node factors at each instant, or held at each year's middle\n"
    "                         as published tide tables take them (instant)\n"
    "  --positions LIST       position numbers as in tides.out, e.g. 1,5,10-20 (all)\n"
    "  --output FILE          the table to FILE instead of datums.csv; - for stdout\n"
    "  --netcdf FILE          the same levels as a CF NetCDF-4 file\n"
    "  --max-distance KM      levels left blank at positions farther than KM from the\n"
    "                         mesh (10; inf: none)\n"
    "  --skip-unknown         leave out constituents the prediction table does not know\n"
    "  -h, --help, --version  print this text or the version and exit\n";

namespace {

// Both limits are themselves accepted by parse_epoch.
constexpr int earliest_year = 1800, latest_year = 2200;

// Takes exactly four characters and requires the number to use them all, so "83", "01983" and
// "198x" are refused. The value of year counts only when the result is true.
bool read_year(std::string_view s, int& year) {
    if (s.size() != 4) return false;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), year);
    return error == std::errc() && end == s.data() + s.size();
}

}  // namespace

// Reads the text in three steps, form, order and range, so each failure has its own message. For
// "1983-2001" the dash is at index 4 and the halves are "1983" and "2001".
predict::DatumEpoch parse_epoch(const std::string& text) {
    const std::size_t dash = text.find('-');
    predict::DatumEpoch epoch;
    const bool one = dash == std::string::npos;
    // A single year leaves dash at npos, so the first substr is the whole text. The comma
    // expression then copies that year to last_year and yields true; it runs only once first_year
    // has been read, because || stops at a failure.
    if (!read_year(text.substr(0, dash), epoch.first_year) ||
        !(one ? (epoch.last_year = epoch.first_year, true) : read_year(text.substr(dash + 1), epoch.last_year)))
        throw FileFailure(
            "--epoch: expected whole calendar years FIRST-LAST such as 1983-2001, or one year such as "
            "2001, found \"" +
            text + "\"");
    // Equal years pass: "2001-2001" is the same epoch as "2001".
    if (epoch.last_year < epoch.first_year)
        throw FileFailure("--epoch: " + text + " ends before it starts: give the first year, then the last");
    // With the order already settled, testing the first year against the lower limit and the last
    // against the upper one covers both years.
    if (epoch.first_year < earliest_year || epoch.last_year > latest_year)
        throw FileFailure("--epoch: years from " + std::to_string(earliest_year) + " to " +
                          std::to_string(latest_year) + " are taken, found \"" + text + "\"");
    return epoch;
}

// The option's name is a parameter so that the message can name the option the caller read the
// text from.
predict::NodalConvention parse_nodal(const std::string& option, const std::string& text) {
    if (text == "instant") return predict::NodalConvention::instant;
    if (text == "yearly") return predict::NodalConvention::yearly;
    throw UsageError(option + ": expected instant or yearly, found \"" + text + "\"");
}

// Works in two stages: the walk gathers values as text, then the combinations are checked and the
// values converted. An option that was not given leaves the default in Options untouched.
Options parse_command_line(int argc, char** argv) {
    Options o;
    // An optional tells an option that was not given from one given with an empty value, which the
    // checks after the walk rely on.
    std::optional<std::string> epoch, nodal, positions, output, netcdf, max_distance, at_file;
    std::vector<std::string> at;
    predict_tool::OptionWalk walk(argc, argv);
    while (walk.next()) {
        const std::string& arg = walk.name();
        const auto once = [&](std::optional<std::string>& slot) { walk.once(slot); };
        const auto flag = [&](bool& slot) { walk.flag(slot); };
        if (arg == "--help" || arg == "-h")
            flag(o.help);
        else if (arg == "--version")
            flag(o.version);
        else if (arg == "--skip-unknown")
            flag(o.skip_unknown);
        else if (arg == "--epoch")
            once(epoch);
        else if (arg == "--nodal")
            once(nodal);
        else if (arg == "--positions")
            once(positions);
        else if (arg == "--output")
            once(output);
        else if (arg == "--netcdf")
            once(netcdf);
        else if (arg == "--max-distance")
            once(max_distance);
        else if (arg == "--at-file")
            once(at_file);
        else if (arg == "--at") {
            // A fresh slot for each --at lets the option be repeated, while the other options with
            // a value keep one slot for the whole line. The values are gathered in the order
            // given.
            std::optional<std::string> one;
            once(one);
            at.push_back(*one);
        } else
            walk.unknown();
    }
    // An argc of 2 is the program name and one argument, so "--help --version" is refused.
    // Returning here skips the value checks below.
    if (o.help || o.version) {
        if (argc != 2) throw UsageError("-h, --help and --version take no other argument");
        return o;
    }
    // In Options an empty netcdf or at_file means that the option was not given, so an empty name
    // let through would be silently ignored.
    if ((output && output->empty()) || (netcdf && netcdf->empty()) || (at_file && at_file->empty()))
        throw UsageError("an empty file name");
    // Needed because Options can hold both sources at once, and given_positions() only tells that
    // there is one.
    if (!at.empty() && at_file) throw UsageError("give either --at or --at-file, not both");
    if ((!at.empty() || at_file) && positions)
        throw UsageError("--positions chooses positions of tides.out; --at and --at-file give their own");
    // A bad distance is a UsageError, unlike a bad epoch, list or position, which is a
    // FileFailure.
    if (max_distance) {
        const auto limit = parse_max_distance(*max_distance);
        if (!limit)
            throw UsageError("--max-distance: expected a distance in km, 0 or more, or inf, found \"" + *max_distance +
                             "\"");
        o.max_distance_km = *limit;
    }
    if (at_file) o.at_file = *at_file;
    if (netcdf && *netcdf == "-") throw UsageError("--netcdf needs a file: a NetCDF file cannot go to standard output");
    // Checked while reading the line, so that a build without the library refuses before any
    // datums are computed.
    if (netcdf && !netcdf_available()) throw UsageError("--netcdf: this build of tides_datums has no NetCDF library");
    // Read ahead of the epoch because it throws UsageError: a line with both values wrong is
    // reported as a usage error.
    if (nodal) o.nodal = parse_nodal("--nodal", *nodal);
    if (output) o.output = *output;
    if (netcdf) o.netcdf = *netcdf;
    if (epoch) o.epoch = parse_epoch(*epoch);
    // Without the option the list stays empty, which Options takes as all positions.
    if (positions) {
        const auto list = predict_tool::parse_position_list(*positions);
        if (!list)
            throw FileFailure("--positions: expected numbers from 1 and ranges such as 1,5,10-20, found \"" +
                              *positions + "\"");
        o.positions = *list;
    }
    // Converted last, after the other options have been accepted. Both numbers must read before
    // either is stored, so lon[i] and lat[i] always belong to the same --at.
    for (const std::string& text : at) {
        float lon = 0.0f, lat = 0.0f;
        if (!predict_tool::parse_lon_lat(text, lon, lat))
            throw FileFailure("--at: expected a longitude and a latitude in degrees such as -69.72,41.84, found \"" +
                              text + "\"");
        o.at.lon.push_back(lon);
        o.at.lat.push_back(lat);
    }
    return o;
}

}  // namespace tides::datums_tool
