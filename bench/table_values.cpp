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

#include "loaded_case.h"

using namespace tides;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: table_values CASE_DIR [ROUNDS]\n");
        return 2;
    }
    std::filesystem::current_path(argv[1]);
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    bench::LoadedCase run_case;
    FastDesign::Database& database = run_case.database;
    const PointList& points = run_case.points;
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
}
