// The run's steps timed, for the benchmarks: in a build configured with TIDES_TIMELINE=ON each
// mark prints, on standard error, the milliseconds since the mark before it and since the first;
// each mark also gives the minor page faults of the step, the resident memory and its peak so far
// (MiB). In every other build a mark is nothing, so the tool's outputs and messages are untouched.
#pragma once

#ifdef TIDES_TIMELINE
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    static long faults = 0;
    long rss = 0, hwm = 0;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            if (std::strncmp(line, "VmRSS:", 6) == 0) rss = std::atol(line + 6);
            if (std::strncmp(line, "VmHWM:", 6) == 0) hwm = std::atol(line + 6);
        }
        std::fclose(status);
    }
    std::fprintf(stderr, "     %-22s %8ld faults %6ld MiB %6ld MiB peak\n", "", usage.ru_minflt - faults, rss >> 10,
                 hwm >> 10);
    faults = usage.ru_minflt;
    last = now;
}
#else
inline void mark_step(const char*) {}
#endif

}  // namespace tides
