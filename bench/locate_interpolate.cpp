// The tool's own locate-and-interpolate time on a case, for the Python module's benchmark to be
// measured against: in the case's folder, the fast design's steps of a run without its messages
// and files (pipeline/positions.h): every position located on all usable cores, given its weights
// and node order and loaded in list order, then the harmonics of all positions from the database
// rows in batches on all cores, as the results file takes them. The reading of the inputs and of
// the database is not timed. Prints the seconds of the best of `rounds` rounds and their median.
// usage: locate_interpolate CASE_DIR [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "loaded_case.h"
#include "parallel/parallel_for.h"

using namespace tides;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: locate_interpolate CASE_DIR [ROUNDS]\n");
        return 2;
    }
    std::filesystem::current_path(argv[1]);
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    bench::LoadedCase run_case;  // reads the database: not timed
    const int threads = run_case.threads;
    const PointList& points = run_case.points;
    FastDesign::Database& database = run_case.database;
    const std::int32_t nhc = database.constituents().nhc > 0 ? database.constituents().nhc : 0;
    std::vector<Harmonic> rows(static_cast<std::size_t>(points.nout) * static_cast<std::size_t>(nhc));
    std::vector<double> seconds;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        run_case.located = locate_all(run_case.locator, points, threads);
        run_case.load_all();
        constexpr std::int32_t batch = 4096;
        parallel_for(static_cast<std::size_t>((points.nout + batch - 1) / batch), threads, [&](std::size_t b) {
            const std::int32_t first = static_cast<std::int32_t>(b) * batch + 1;
            const std::int32_t count = std::min(batch, points.nout - first + 1);
            database.rows(first, count,
                          rows.data() + static_cast<std::size_t>(first - 1) * static_cast<std::size_t>(nhc));
        });
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("%d positions, %d constituents, %d threads: best %.4f s, median %.4f s\n", points.nout, nhc, threads,
                seconds.front(), seconds[seconds.size() / 2]);
}
