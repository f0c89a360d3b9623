// The speed of the tidal datums: eleven constituents (those of the benchmark cases) at random
// amplitudes and phases, the default 19-year epoch, positions shared out in chunks among
// threads as a caller would. Prints the time per position on one thread, the terms summed per
// second per core (positions x hourly grid instants x constituents, the scan's own count) and
// the full case's time (400000 positions) projected on the given threads.
// usage: datums_bench [POSITIONS [THREADS [CHUNK]]]   (2000, 1, 256)
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "predict/constituents.h"
#include "predict/datums.h"
#include "predict/turning_points.h"

using namespace tides::predict;

int main(int argc, char** argv) {
    const std::size_t npos = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2000;
    const std::size_t threads = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1;
    const std::size_t chunk = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 256;
    const char* names[] = {"M2", "S2", "N2", "K2", "K1", "O1", "P1", "Q1", "M4", "MS4", "MN4"};
    const double typical[] = {1.05, 0.21, 0.24, 0.06, 0.14, 0.11, 0.045, 0.022, 0.035, 0.018, 0.012};
    std::vector<const Constituent*> used;
    for (const char* n : names) used.push_back(find_constituent(n));
    const TideModel model = astronomical_model(used);
    const std::size_t nhc = used.size();
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> scale(0.3, 1.7), angle(0.0, 360.0);
    std::vector<double> amp(npos * nhc), pha(npos * nhc);
    for (std::size_t i = 0; i < npos; ++i)
        for (std::size_t k = 0; k < nhc; ++k)
            amp[i * nhc + k] = typical[k] * scale(random), pha[i * nhc + k] = angle(random);
    std::vector<Datums> out(npos);

    const DatumEpoch epoch;
    std::atomic<std::size_t> next{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (std::size_t first; (first = next.fetch_add(chunk)) < npos;) {
                const std::size_t count = std::min(chunk, npos - first);
                compute_datums(model, NodalConvention::instant, epoch, count, amp.data() + first * nhc,
                               pha.data() + first * nhc, out.data() + first);
            }
        });
    for (auto& t : pool) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const double instants = (year_start(epoch.last_year + 1) - year_start(epoch.first_year)) / 3600.0;
    const double per_position = seconds * static_cast<double>(threads) / static_cast<double>(npos);
    const double terms = static_cast<double>(npos) * instants * static_cast<double>(nhc);
    std::printf("positions %zu, threads %zu, chunk %zu, constituents %zu, epoch %d-%d, grid %zu steps a day\n", npos,
                threads, chunk, nhc, epoch.first_year, epoch.last_year, steps_per_day(model));
    std::printf(
        "wall %.3f s; per position %.3f ms core; %.3g terms/s per core; full case (400000) %.1f s on %zu threads\n",
        seconds, 1e3 * per_position, terms / (seconds * static_cast<double>(threads)),
        400000.0 * per_position / static_cast<double>(threads), threads);
    double check = 0.0;
    for (const Datums& d : out) check += d.HAT - d.LAT + d.MHHW + d.MLLW;
    std::printf("check %.9f, first HAT %.6f LAT %.6f MHHW %.6f MLLW %.6f highs %zu\n", check, out[0].HAT, out[0].LAT,
                out[0].MHHW, out[0].MLLW, out[0].high_waters);
}
