// Usage text, version line and the run's options. TIDES_VERSION comes from the build (the CMake
// project version). Nothing here touches the file system, so --help, --version and a refused
// argument leave the working directory as it was.
#include "driver/command_line.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "failures/interruption.h"

#ifndef TIDES_VERSION
#error "TIDES_VERSION must be defined by the build"
#endif

namespace tides {

namespace {

constexpr std::string_view usage_text =
    "Usage: tides_coastdata [--strict] [--quiet] [--csv FILE] [--netcdf FILE]\n"
    "                       [--max-index X] [--max-distance KM]\n"
    "       tides_coastdata -h | --help | --version\n"
    "\n"
    "Gives tidal harmonic constants (elevation, east and north velocity amplitude and\n"
    "phase of every constituent) at the positions listed in tides.in, interpolated on\n"
    "the triangles of the mesh coastdata.grd from the constituent database\n"
    "coastdata.tdb. Without arguments it works in the current directory: it reads\n"
    "those three files and writes tides.out (the tables), tides.dia (the diagnostic\n"
    "log) and an empty diag.out, replacing the files of an earlier run.\n"
    "\n"
    "  --strict       end with status 3 when a position lies outside the mesh\n"
    "  --quiet        leave the warnings and element reports of the positions off\n"
    "                 standard output (tides.dia still has them)\n"
    "  --csv FILE     also write the results as CSV, one line per position\n"
    "  --netcdf FILE  also write them as a NetCDF-4 file (CF conventions)\n"
    "  --max-index X  leave out of those two the values of positions whose\n"
    "                 proximity index exceeds X\n"
    "  --max-distance KM\n"
    "                 and those of positions farther than KM km from the\n"
    "                 mesh (default 10; inf keeps them)\n"
    "  -h, --help     print this text and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Exit status: 0 normal end, 1 input or output failure or node error, 2 bad argument,\n"
    "3 (with --strict) a position outside the mesh, 128 + N stopped by signal N.\n"
    "Manual: man tides_coastdata\n";

constexpr std::string_view version_line = "tides_coastdata " TIDES_VERSION "\n";

bool write_all(std::FILE* stream, std::string_view text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return std::fflush(stream) == 0 && written;
}

// Standard output is the one the user asked for; a failure there (a full disk, a closed pipe)
// must show in the exit status, as it does for a run.
int print_requested(std::string_view text) {
    if (write_all(stdout, text)) return 0;
    std::fputs("tides_coastdata: standard output cannot be written\n", stderr);
    return 1;
}

int refuse_with(std::string_view what) {
    std::string message = "tides_coastdata: ";
    message += what;
    message += "; no file was read or written\n\n";
    message += usage_text;
    write_all(stderr, message);
    return 2;
}

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// X of --max-index: a number as std::from_chars reads it (the nearest float), or an infinity;
// not NaN, against which no index could be compared. A number beyond the floats' range is
// rounded as any other, as strtof rounds it: 1e40 is infinity, 1e-50 is zero.
std::optional<float> max_index_of(std::string_view text) {
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size() || std::isnan(value)) return std::nullopt;
    if (error == std::errc::result_out_of_range) return std::strtof(std::string(text).c_str(), nullptr);
    if (error != std::errc()) return std::nullopt;
    return value;
}

// The run's arguments as a shell would take them back: a word with other characters than
// these in single quotes.
std::string shell_words(int argc, const char* const* argv) {
    std::string words = "tides_coastdata";
    for (int a = 1; a < argc; ++a) {
        const std::string_view word = argv[a];
        const bool plain = !word.empty() && word.find_first_not_of(
                                                "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                "0123456789-_./+=:,@%") == std::string_view::npos;
        words += ' ';
        if (plain) {
            words += word;
            continue;
        }
        words += '\'';
        for (char c : word) words += c == '\'' ? std::string("'\\''") : std::string(1, c);
        words += '\'';
    }
    return words;
}

}  // namespace

std::optional<int> handle_command_line(int argc, const char* const* argv, RunOptions& options) {
    ignore_broken_pipes();  // --help into a closed pipe ends with status 1, not by SIGPIPE
    if (argc <= 1) return std::nullopt;
    const std::string_view first = argv[1];
    const bool help = first == "--help" || first == "-h";
    if (help || first == "--version") {
        if (argc > 2)
            return refuse_with("-h, --help and --version take no further argument, found " + in_quotes(argv[2]));
        return print_requested(help ? usage_text : version_line);
    }
    options = RunOptions{};
    options.tidy.source = "tides_coastdata " TIDES_VERSION;
    options.tidy.arguments = shell_words(argc, argv);
    bool strict_given = false;
    bool quiet_given = false;
    bool max_distance_given = false;
    for (int a = 1; a < argc; ++a) {
        const std::string_view argument = argv[a];
        std::string* file = argument == "--csv"      ? &options.tidy.csv
                            : argument == "--netcdf" ? &options.tidy.netcdf
                                                     : nullptr;
        const bool takes_value = file != nullptr || argument == "--max-index" || argument == "--max-distance";
        if (argument == "--help" || argument == "-h" || argument == "--version") {
            return refuse_with(std::string(argument) + " takes no other argument");
        }
        if (argument == "--strict") {
            if (strict_given) return refuse_with("--strict given twice");
            strict_given = options.strict = true;
            continue;
        }
        if (argument == "--quiet") {
            if (quiet_given) return refuse_with("--quiet given twice");
            quiet_given = options.quiet = true;
            continue;
        }
        if (!takes_value) return refuse_with("unknown argument " + in_quotes(argument));
        if (a + 1 >= argc) return refuse_with(std::string(argument) + " needs a value");
        const std::string_view value = argv[++a];
        if (file != nullptr) {
            if (!file->empty()) return refuse_with(std::string(argument) + " given twice");
            // An option where a name should be is a forgotten name, not a file to create.
            if (value.empty() || value.starts_with("--")) {
                return refuse_with(std::string(argument) + " needs a file name, found " + in_quotes(value));
            }
            if (argument == "--netcdf" && !netcdf_available()) {
                return refuse_with("--netcdf is not available: this build has no NetCDF library");
            }
            *file = value;
            continue;
        }
        if (argument == "--max-distance") {
            if (max_distance_given) return refuse_with("--max-distance given twice");
            const std::optional<double> km = parse_max_distance(value);
            if (!km)
                return refuse_with("--max-distance needs a distance in km, 0 or more, or inf, found " +
                                   in_quotes(value));
            options.tidy.max_distance_km = *km;
            max_distance_given = true;
            continue;
        }
        if (options.tidy.max_index_given) return refuse_with("--max-index given twice");
        const std::optional<float> x = max_index_of(value);
        if (!x) return refuse_with("--max-index needs a number, found " + in_quotes(value));
        options.tidy.max_index = *x;
        options.tidy.max_index_given = true;
    }
    if (options.tidy.max_index_given && !options.tidy.any()) {
        return refuse_with("--max-index applies to --csv and --netcdf, and neither is given");
    }
    if (max_distance_given && !options.tidy.any()) {
        return refuse_with("--max-distance applies to --csv and --netcdf, and neither is given");
    }
    return std::nullopt;
}

}  // namespace tides
