// The ordered hand-off. A thread takes one of `window` places before it takes a unit, and the
// place comes back when that unit is written, so at most `window` units are taken and not yet
// written, and the lowest of them is held by a thread that is rendering, not waiting: the work
// cannot stall. Each written unit lets exactly one waiting thread go on, so a write wakes one
// thread, not all of them.
#include "predict_tool/ordered_output.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

namespace tides::predict_tool {

int usable_cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

void render_in_order(std::size_t count, int threads, const std::function<void(std::size_t, std::string&)>& render,
                     const std::function<void(const std::string&)>& write) {
    const std::size_t workers = std::min<std::size_t>(count, static_cast<std::size_t>(std::max(threads, 1)));
    // Units rendered ahead of the one being written, at most: the memory of the texts waiting.
    const std::size_t window = 2 * workers + 1;
    std::counting_semaphore<> places(static_cast<std::ptrdiff_t>(window));
    std::atomic<std::size_t> next_unit{0};
    std::mutex mutex;
    std::size_t next_to_write = 0;
    bool writing = false, failed = false;
    std::map<std::size_t, std::string> ready;
    std::vector<std::string> spare;
    std::exception_ptr failure;

    // A thread that finishes a unit leaves its text with the others; the one that finds the
    // next unit to write there writes it and every following one that is ready, without
    // holding the mutex while it writes. So no thread waits for its turn to write.
    const auto work = [&] {
        std::string text;
        try {
            while (true) {
                places.acquire();
                const std::size_t unit = next_unit.fetch_add(1);
                if (unit >= count) {
                    places.release();
                    return;
                }
                {
                    std::lock_guard lock(mutex);
                    if (failed) return;
                }
                text.clear();
                render(unit, text);
                std::unique_lock lock(mutex);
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
                    places.release();
                    lock.lock();
                    ++next_to_write;
                    spare.push_back(std::move(out));
                }
                writing = false;
            }
        } catch (...) {
            std::lock_guard lock(mutex);
            if (!failure) failure = std::current_exception();
            failed = true;
            places.release(static_cast<std::ptrdiff_t>(workers));  // every waiting thread goes on, and stops
        }
    };
    std::vector<std::thread> pool;
    for (std::size_t k = 1; k < workers; ++k) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

void run_in_parallel(std::size_t count, int threads, const std::function<void(std::size_t)>& work) {
    std::atomic<std::size_t> next_unit{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::exception_ptr failure;
    const auto run = [&] {
        while (!failed.load()) {
            const std::size_t unit = next_unit.fetch_add(1);
            if (unit >= count) return;
            try {
                work(unit);
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!failure) failure = std::current_exception();
                failed = true;
            }
        }
    };
    const int extra = static_cast<int>(std::min<std::size_t>(count, static_cast<std::size_t>(std::max(threads, 1)))) - 1;
    std::vector<std::thread> pool;
    for (int k = 0; k < extra; ++k) pool.emplace_back(run);
    run();
    for (auto& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tides::predict_tool
