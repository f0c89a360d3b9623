// Entry point of tides_coastdata_reference: the same tool in its plain design (a scan of every
// element and a read of the database from its start for every position, in one thread), kept
// to check the fast design against, byte for byte.
#include "driver/run.h"

int main() { return tides::run_tool(tides::Design::plain); }
