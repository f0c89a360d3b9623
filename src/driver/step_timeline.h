// The run's steps timed, for the benchmarks: in a build configured with TIDES_TIMELINE=ON each
// mark prints, on standard error, the milliseconds since the mark before it and since the first;
// in every other build a mark is nothing, so the tool's outputs and messages are untouched.
#pragma once

#ifdef TIDES_TIMELINE
#include <chrono>
#include <cstdio>
#endif

namespace tides {

#ifdef TIDES_TIMELINE
inline void mark_step(const char* step) {
    using clock = std::chrono::steady_clock;
    static const clock::time_point first = clock::now();
    static clock::time_point last = first;
    const clock::time_point now = clock::now();
    std::fprintf(stderr, "step %-22s %8.1f ms %8.1f ms\n", step,
                 std::chrono::duration<double, std::milli>(now - last).count(),
                 std::chrono::duration<double, std::milli>(now - first).count());
    last = now;
}
#else
inline void mark_step(const char*) {}
#endif

}  // namespace tides
