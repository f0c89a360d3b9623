// The hand-over is one slot under a mutex; the serving thread runs the job outside the lock.
#include "parallel/job_thread.h"

#include <utility>

namespace tides {

JobThread::JobThread(bool own_thread) {
    if (own_thread) thread_ = std::thread([this] { serve(); });
}

JobThread::~JobThread() {
    if (!thread_.joinable()) return;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !pending_; });
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void JobThread::wait_for_job(std::unique_lock<std::mutex>& lock) {
    changed_.wait(lock, [this] { return !pending_; });
    // The exchange empties failure_, so a failure is rethrown once; failed_ stays set, so jobs
    // handed over afterwards are still skipped.
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void JobThread::hand_over(std::function<void()> job) {
    if (!thread_.joinable()) {
        job();
        return;
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // When this rethrows an earlier failure, the new job is not stored and pending_ stays
        // false.
        wait_for_job(lock);
        job_ = std::move(job);
        pending_ = true;
    }
    changed_.notify_all();
}

void JobThread::finish() {
    if (!thread_.joinable()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    wait_for_job(lock);
}

void JobThread::serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return pending_ || stopping_; });
        if (!pending_) return;
        // pending_ stays true while the job runs unlocked, so a caller can neither refill the slot
        // nor return from finish before it ends.
        std::function<void()> job = std::move(job_);
        const bool skip = failed_;
        lock.unlock();
        std::exception_ptr failure;
        if (!skip) {
            try {
                job();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // Destroys what the job captured before pending_ is cleared, so no capture outlives the
        // caller's wait.
        job = nullptr;
        lock.lock();
        if (failure) {
            failure_ = failure;
            failed_ = true;
        }
        pending_ = false;
        // The callers and the destructor wait on the same condition variable as this thread.
        changed_.notify_all();
    }
}

}  // namespace tides
