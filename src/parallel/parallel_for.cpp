// The threads are a pool that lives for the run: started when a loop first needs them (as many
// as the widest loop asks for, less the caller's), then waiting for the next loop. A loop is
// posted to the pool, its caller takes tasks too, and helpers join while tasks are left. Tasks
// are handed out one at a time from a shared counter, so uneven tasks balance themselves. A loop
// ends when its caller has run out of tasks and every helper that joined has finished its own;
// it is then withdrawn, so nothing touches it afterwards. A task may itself run a loop (its caller
// then works through it, helped by idle threads), and loops may run from several threads at once.
// Every task runs even after one has failed, and the failure of the lowest-numbered task is the
// one rethrown, so that which failure is reported never depends on timing.
#include "parallel/parallel_for.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace tides {

namespace {

struct Loop {
    std::size_t count;
    const std::function<void(std::size_t)>& task;
    std::size_t helpers_wanted;  // helpers beyond the caller
    std::atomic<std::size_t> next{0};
    std::size_t helpers = 0;  // joined and not yet finished; under the pool's mutex
    std::exception_ptr failure;
    std::size_t failed_task;
    std::mutex failure_mutex;

    Loop(std::size_t count, const std::function<void(std::size_t)>& task, std::size_t helpers_wanted)
        : count(count), task(task), helpers_wanted(helpers_wanted), failed_task(count) {}

    void work() {
        for (std::size_t t = next++; t < count; t = next++) {
            try {
                task(t);
            } catch (...) {
                std::lock_guard<std::mutex> lock(failure_mutex);
                if (t < failed_task) {
                    failed_task = t;
                    failure = std::current_exception();
                }
            }
        }
    }
    bool wants_help() const { return helpers < helpers_wanted && next.load() < count; }
};

class Pool {
public:
    ~Pool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        posted_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

    void run(Loop& loop) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            while (threads_.size() < loop.helpers_wanted) threads_.emplace_back([this] { serve(); });
            loops_.push_back(&loop);
        }
        posted_.notify_all();
        loop.work();
        std::unique_lock<std::mutex> lock(mutex_);
        loops_.remove(&loop);
        finished_.wait(lock, [&] { return loop.helpers == 0; });
    }

private:
    void serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            Loop* loop = nullptr;
            posted_.wait(lock, [&] {
                for (Loop* posted : loops_) {
                    if (posted->wants_help()) {
                        loop = posted;
                        return true;
                    }
                }
                return stopping_;
            });
            if (loop == nullptr) return;
            ++loop->helpers;
            lock.unlock();
            loop->work();
            lock.lock();
            if (--loop->helpers == 0) finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable posted_;
    std::condition_variable finished_;
    std::list<Loop*> loops_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

Pool& pool() {
    static Pool shared;
    return shared;
}

}  // namespace

int usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

void parallel_for(std::size_t count, int threads, const std::function<void(std::size_t)>& task) {
    const std::size_t workers = std::min<std::size_t>(count, static_cast<std::size_t>(std::max(1, threads)));
    if (workers <= 1) {
        for (std::size_t t = 0; t < count; ++t) task(t);
        return;
    }
    Loop loop(count, task, workers - 1);
    pool().run(loop);
    if (loop.failure) std::rethrow_exception(loop.failure);
}

}  // namespace tides
