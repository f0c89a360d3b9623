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

#include "pipeline/designs.h"
#include "pipeline/positions.h"
#include "input/point_list.h"
#include "output/text_output.h"

using namespace tides;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: locate_interpolate CASE_DIR [ROUNDS]\n");
        return 2;
    }
    std::filesystem::current_path(argv[1]);
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const int threads = FastDesign::threads();
    TextOutput sink = TextOutput::create("/dev/null");
    RecordInput tides_in("tides.in");
    RecordInput grd("coastdata.grd");
    PointList points;
    read_point_list(tides_in, sink, points, FastDesign::table_reading());
    Mesh mesh;
    read_mesh_counts(grd, mesh);
    read_mesh_tables(grd, sink, mesh, FastDesign::table_reading());
    const FastDesign::Locator locator(mesh);
    LocatedPositions located = locate_all(locator, points, threads);
    FastDesign::Database database(mesh, located.nne, threads);  // reads the database: not timed
    auto load_all = [&] {
        for (std::int32_t i = 1; i <= points.nout; ++i) {
            const ElementChoice choice = choice_of(mesh, located, static_cast<std::size_t>(i - 1));
            const PositionPlan plan = plan_position(mesh, choice, points.xout[i], points.yout[i]);
            database.load(i, plan.order, plan.weights);
        }
    };
    load_all();  // the constituents are those of the last load
    const std::int32_t nhc = database.constituents().nhc > 0 ? database.constituents().nhc : 0;
    std::vector<Harmonic> rows(static_cast<std::size_t>(points.nout) * static_cast<std::size_t>(nhc));
    std::vector<double> seconds;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        located = locate_all(locator, points, threads);
        load_all();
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
    sink.close();
}
