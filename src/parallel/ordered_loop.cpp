// The threads are the pool's (parallel_for.h): one task per thread, each taking units until
// none is left. The lowest unit not yet written is always held by a thread that is rendering,
// not waiting, so the work cannot stall. A thread that finishes a unit leaves its text with the
// others; the one that finds the next unit to write there writes it and every following one
// that is ready, without holding the mutex while it writes, so no thread waits for its turn
// to write, and each written unit lets exactly one waiting thread go on. Waiting is on a
// condition variable under the one mutex, so a waiting thread sleeps in the kernel until it is
// woken, rather than spinning and yielding as an atomic wait does before it sleeps.
#include "parallel/ordered_loop.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <vector>

#include "parallel/parallel_for.h"

namespace tides {

void ordered_for(std::size_t count, int threads, const std::function<void(std::size_t, std::string&)>& render,
                 const std::function<void(const std::string&)>& write) {
    const std::size_t workers = std::min<std::size_t>(count, static_cast<std::size_t>(std::max(threads, 1)));
    const std::size_t window = 2 * workers + 1;
    std::mutex mutex;
    std::condition_variable place_freed;
    std::size_t next_unit = 0;      // the next unit to take
    std::size_t next_to_write = 0;  // units below it are written; taken - written <= window
    bool writing = false, failed = false;
    std::map<std::size_t, std::string> ready;
    std::vector<std::string> spare;
    std::exception_ptr failure;

    const auto work = [&] {
        std::string text;
        std::unique_lock lock(mutex);
        try {
            while (true) {
                place_freed.wait(lock,
                                 [&] { return failed || next_unit >= count || next_unit - next_to_write < window; });
                if (failed || next_unit >= count) return;
                const std::size_t unit = next_unit++;
                if (next_unit == count) place_freed.notify_all();  // the waiting threads have nothing left to take
                lock.unlock();
                text.clear();
                render(unit, text);
                lock.lock();
                if (failed) return;
                ready.emplace(unit, std::move(text));
                text.clear();
                if (!spare.empty()) {
                    text = std::move(spare.back());
                    spare.pop_back();
                }
                if (writing) continue;
                writing = true;
                while (!ready.empty() && ready.begin()->first == next_to_write) {
                    std::string out = std::move(ready.begin()->second);
                    ready.erase(ready.begin());
                    lock.unlock();
                    write(out);
                    lock.lock();
                    ++next_to_write;
                    place_freed.notify_one();
                    spare.push_back(std::move(out));
                }
                writing = false;
            }
        } catch (...) {
            if (!lock.owns_lock()) lock.lock();
            if (!failure) failure = std::current_exception();
            failed = true;
            place_freed.notify_all();  // every waiting thread goes on, and stops
        }
    };
    parallel_for(workers, static_cast<int>(workers), [&](std::size_t) { work(); });
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tides
