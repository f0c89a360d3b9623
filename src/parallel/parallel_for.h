// Work shared out over threads where it pays. Every task writes only its own results, and the
// caller puts them together in a fixed order, so no output depends on the number of threads or
// on timing.
#pragma once

#include <cstddef>
#include <functional>

namespace tides {

// The cores this process may run on (its affinity mask), at least 1.
int usable_cores();

// Runs task(t) for t = 0 .. count - 1 on up to `threads` threads, the caller's among them, and
// returns when all have finished. The other threads come from a pool that lives for the run, so
// a loop costs no thread creation. The exception of the lowest-numbered task that threw is
// rethrown here.
void parallel_for(std::size_t count, int threads, const std::function<void(std::size_t)>& task);

}  // namespace tides
