// The interpolation of the tables alone: in a case's folder, every position located and loaded
// as in a run (not timed), then the values of every constituent of every position taken the way
// the results file takes them (a constituent at a time, in tasks of 1024 positions), on one
// thread. Prints the seconds of the best of `rounds` rounds and their median, and a checksum of
// the values' bits (taken in one more round, untimed), so that two builds can be seen to give the
// same values.
// usage: table_values CASE_DIR [ROUNDS]
#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "input/point_list.h"
#include "output/text_output.h"
#include "pipeline/designs.h"
#include "pipeline/positions.h"

using namespace tides;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: table_values CASE_DIR [ROUNDS]\n");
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
    const LocatedPositions located = locate_all(locator, points, threads);
    FastDesign::Database database(mesh, located.nne, threads);
    for (std::int32_t i = 1; i <= points.nout; ++i) {
        const ElementChoice choice = choice_of(mesh, located, static_cast<std::size_t>(i - 1));
        const PositionPlan plan = plan_position(mesh, choice, points.xout[i], points.yout[i]);
        database.load(i, plan.order, plan.weights);
    }
    const std::int32_t nhc = std::max(database.constituents().nhc, 0);
    constexpr std::int32_t per_task = 1024;
    std::vector<Harmonic> entries(per_task);
    std::vector<double> seconds;
    std::uint64_t checksum = 0;
    // The last round, untimed, sums the bits.
    for (int r = 0; r <= rounds; ++r) {
        const bool summing = r == rounds;
        const auto start = std::chrono::steady_clock::now();
        for (std::int32_t k = 1; k <= nhc; ++k) {
            for (std::int32_t first = 1; first <= points.nout; first += per_task) {
                const std::int32_t count = std::min(per_task, points.nout - first + 1);
                database.constituent_rows(k, first, count, entries.data());
                if (!summing) continue;
                for (std::int32_t j = 0; j < count; ++j) {
                    for (const AmplitudePhase& value : entries[static_cast<std::size_t>(j)].quantities) {
                        checksum = checksum * 31 + std::bit_cast<std::uint32_t>(value.amp);
                        checksum = checksum * 31 + std::bit_cast<std::uint32_t>(value.pha);
                    }
                }
            }
        }
        if (!summing)
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("%d positions, %d constituents: best %.4f s, median %.4f s, checksum %016llx\n", points.nout, nhc,
                seconds.front(), seconds[seconds.size() / 2], static_cast<unsigned long long>(checksum));
    sink.close();
}
