// Usage text and version line. TIDES_VERSION comes from the build (the CMake project version).
// Nothing here touches the file system, so --help, --version and a refused argument leave the
// working directory as it was.
#include "driver/command_line.h"

#include <cstdio>
#include <string>
#include <string_view>

#ifndef TIDES_VERSION
#error "TIDES_VERSION must be defined by the build"
#endif

namespace tides {

namespace {

constexpr std::string_view usage_text =
    "Usage: tides_coastdata\n"
    "       tides_coastdata -h | --help | --version\n"
    "\n"
    "Gives tidal harmonic constants (elevation, east and north velocity amplitude and\n"
    "phase of every constituent) at the positions listed in tides.in, interpolated on\n"
    "the triangles of the mesh coastdata.grd from the constituent database\n"
    "coastdata.tdb. Without arguments it works in the current directory: it reads\n"
    "those three files and writes tides.out (the tables), tides.dia (the diagnostic\n"
    "log) and an empty diag.out, replacing the files of an earlier run.\n"
    "\n"
    "  -h, --help  print this text and exit\n"
    "  --version   print the version and exit\n"
    "\n"
    "Exit status: 0 normal end, 1 input or output failure or node error, 2 bad argument,\n"
    "128 + N stopped by signal N.\n"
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

int refuse(std::string_view argument, bool too_many) {
    std::string message = "tides_coastdata: ";
    if (too_many) {
        message += "-h, --help and --version take no further argument, found \"";
    } else {
        message += "unknown argument \"";
    }
    message += argument;
    message += "\"; no file was read or written\n\n";
    message += usage_text;
    write_all(stderr, message);
    return 2;
}

}  // namespace

std::optional<int> handle_command_line(int argc, const char* const* argv) {
    if (argc <= 1) return std::nullopt;
    const std::string_view first = argv[1];
    const bool help = first == "--help" || first == "-h";
    if (!help && first != "--version") return refuse(first, false);
    if (argc > 2) return refuse(argv[2], true);
    return print_requested(help ? usage_text : version_line);
}

}  // namespace tides
