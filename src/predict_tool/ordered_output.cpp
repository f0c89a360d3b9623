// The ordered hand-off. Units are taken in increasing order, so the lowest unit not yet written
// is always being rendered by a thread that is not waiting, and the work cannot stall.
#include "predict_tool/ordered_output.h"

#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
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
    std::atomic<std::size_t> next_unit{0};
    std::mutex mutex;
    std::condition_variable turn;
    std::size_t next_to_write = 0;
    bool failed = false;
    std::exception_ptr failure;

    const auto work = [&] {
        std::string text;
        while (true) {
            const std::size_t unit = next_unit.fetch_add(1);
            if (unit >= count) return;
            try {
                text.clear();
                {
                    std::lock_guard lock(mutex);
                    if (failed) return;
                }
                render(unit, text);
                std::unique_lock lock(mutex);
                turn.wait(lock, [&] { return failed || next_to_write == unit; });
                if (failed) return;
                write(text);
                ++next_to_write;
                turn.notify_all();
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!failed) failure = std::current_exception();
                failed = true;
                turn.notify_all();
                return;
            }
        }
    };
    const int extra = static_cast<int>(std::min<std::size_t>(count, static_cast<std::size_t>(std::max(threads, 1)))) - 1;
    std::vector<std::thread> pool;
    for (int k = 0; k < extra; ++k) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tides::predict_tool
