// The tool with every batch of its pipeline a few positions long (locating, reports, table
// tasks and windows, the position parts kept), so that small fixtures cross the edges of every batch; for the tests only.
#include "driver/run.h"

int main() {
    tides::BatchSizes sizes;
    sizes.locate = 2;
    sizes.reports = 3;
    sizes.tables.lines_per_task = 2;
    sizes.tables.tasks_per_thread = 1;
    sizes.tables.kept_prefixes = 5;
    return tides::run_tool(tides::Design::fast, tides::RunOptions{}, sizes);
}
