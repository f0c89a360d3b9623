// Entry point of tides_coastdata: no arguments, no environment, no standard input.
#include "driver/run.h"

int main() { return tides::run_tool(tides::Design::fast); }
