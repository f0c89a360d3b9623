// Entry point of tides_coastdata_reference: the same tool in its reference design (a scan of every
// element and a read of the database from its start for every position, in one thread), kept
// to check the fast design against, byte for byte.
#include "driver/command_line.h"
#include "driver/run.h"

int main(int argc, char** argv) {
    tides::RunOptions options;
    if (const auto status = tides::handle_command_line(argc, argv, options)) return *status;
    return tides::run_tool(tides::Design::reference, options);
}
