// Threads for the peer: how many CPUs the process may run on (so that `taskset -c 0` gives one
// thread), and a loop over [0, n) in pieces of `grain` handed out to that many threads, each
// piece to whichever thread is free. Relies on std::thread and sched_getaffinity.
#pragma once

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace peer {

inline unsigned thread_count() {
    static const unsigned count = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
        return std::max(1u, std::thread::hardware_concurrency());
    }();
    return count;
}

template <class Body>
void parallel_pieces(std::size_t n, std::size_t grain, Body body) {
    const std::size_t pieces = (n + grain - 1) / grain;
    const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(thread_count(), pieces));
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t p; (p = next.fetch_add(1)) < pieces;) body(p * grain, std::min(n, (p + 1) * grain));
    };
    if (threads <= 1) {
        work();
        return;
    }
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
}

}  // namespace peer
