// Checks the lane arc cosine of harmonics/arc_cosine.h, on four lanes and (where the processor
// has AVX2) on eight, against the C library's acosf on every 32-bit pattern (every float in
// [-1, 1], every float outside it, both infinities and every NaN), bit for bit. Run by hand; it
// takes half a minute per width and core.
//   arc_cosine_exhaustive [THREADS]    default 1, at most 8
// Prints per width the count of patterns checked and of disagreements, the first few
// disagreements in full, and exits 1 if there was any (or if this platform has no lane arc
// cosine).
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "harmonics/arc_cosine.h"
#include "harmonics/wide_lanes.h"

namespace {

#ifdef TIDES_LANE_ARC_COSINE
struct Tally {
    std::atomic<std::uint64_t> checked{0};
    std::atomic<std::uint64_t> inside{0};  // of them in [-1, 1]
    std::atomic<std::uint64_t> disagreements{0};
    std::mutex report;
};

// Patterns [first, last) of the 2^32, eight at a time, on `width` lanes; last - first is a
// multiple of eight.
void check(int width, std::uint64_t first, std::uint64_t last, Tally& tally) {
    float (*volatile library)(float) = ::acosf;  // the C library's function, not one the compiler folds
    std::uint64_t inside = 0, disagreements = 0;
    for (std::uint64_t pattern = first; pattern < last; pattern += 8) {
        alignas(32) float x[8], lanes[8];
        for (int l = 0; l < 8; ++l) x[l] = std::bit_cast<float>(static_cast<std::uint32_t>(pattern + l));
        if (width == 4) {
            _mm_store_ps(lanes, tides::arc_cosine(_mm_load_ps(x)));
            _mm_store_ps(lanes + 4, tides::arc_cosine(_mm_load_ps(x + 4)));
        } else {
            tides::arc_cosine_wide(x, lanes);
        }
        for (int l = 0; l < 8; ++l) {
            const float expected = library(x[l]);
            if (std::fabs(x[l]) <= 1.0f) ++inside;
            if (std::bit_cast<std::uint32_t>(expected) == std::bit_cast<std::uint32_t>(lanes[l])) continue;
            ++disagreements;
            std::lock_guard<std::mutex> lock(tally.report);
            if (tally.disagreements.load() + disagreements <= 10) {
                std::printf("  0x%08x (%a): acosf %a (0x%08x), %d lanes %a (0x%08x)\n",
                            std::bit_cast<std::uint32_t>(x[l]), static_cast<double>(x[l]),
                            static_cast<double>(expected), std::bit_cast<std::uint32_t>(expected), width,
                            static_cast<double>(lanes[l]), std::bit_cast<std::uint32_t>(lanes[l]));
            }
        }
    }
    tally.checked.fetch_add(last - first);
    tally.inside.fetch_add(inside);
    tally.disagreements.fetch_add(disagreements);
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef TIDES_LANE_ARC_COSINE
    int threads = argc > 1 ? std::atoi(argv[1]) : 1;
    if (threads < 1 || threads > 8) threads = 1;  // the machine is shared
    bool all_agree = true;
    for (const int width : {4, 8}) {
        if (width == 8 && !tides::wide_lanes_available()) {
            std::printf("acosf on 8 lanes: no AVX2 on this processor\n");
            continue;
        }
        Tally tally;
        const auto start = std::chrono::steady_clock::now();
        constexpr std::uint64_t chunk = 1 << 20;
        std::atomic<std::uint64_t> next_chunk{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                for (;;) {
                    const std::uint64_t first = next_chunk.fetch_add(chunk);
                    if (first >= (std::uint64_t{1} << 32)) return;
                    check(width, first, first + chunk, tally);
                }
            });
        }
        for (std::thread& worker : workers) worker.join();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("acosf on %d lanes: %llu checked (%llu in [-1, 1]) %llu disagreements %.1f s\n", width,
                    static_cast<unsigned long long>(tally.checked.load()),
                    static_cast<unsigned long long>(tally.inside.load()),
                    static_cast<unsigned long long>(tally.disagreements.load()), seconds);
        std::fflush(stdout);
        if (tally.disagreements.load() != 0) all_agree = false;
    }
    return all_agree ? 0 : 1;
#else
    (void)argc;
    (void)argv;
    std::printf("no lane arc cosine on this platform: the fast design calls acosf\n");
    return 1;
#endif
}
