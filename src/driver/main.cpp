// Entry point of tides_coastdata. A run takes no argument, reads no environment variable and
// nothing from standard input; --help and --version are answered before any file is touched.
#include "driver/command_line.h"
#include "driver/run.h"

int main(int argc, char** argv) {
    tides::RunOptions options;
    if (const auto status = tides::handle_command_line(argc, argv, options)) return *status;
    return tides::run_tool(tides::Design::fast, options);
}
