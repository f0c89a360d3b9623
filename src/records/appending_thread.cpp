// A one-piece hand-over under a mutex: the caller keeps at most one piece in flight and renders
// the next into another buffer meanwhile. Once a piece has failed, the pieces after it are not
// written, as a writer in the caller's thread would have stopped at the failure.
#include "records/appending_thread.h"

#include "records/interruption.h"

namespace tides {

AppendingThread::AppendingThread(TextOutput& output, bool own_thread) : output_(output) {
    if (own_thread) thread_ = std::thread([this] { work(); });
}

AppendingThread::~AppendingThread() {
    if (!thread_.joinable()) return;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !pending_; });
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void AppendingThread::wait_and_rethrow(std::unique_lock<std::mutex>& lock) {
    changed_.wait(lock, [this] { return !pending_; });
    if (failure_) {
        std::exception_ptr failure = failure_;
        failure_ = nullptr;
        std::rethrow_exception(failure);
    }
}

void AppendingThread::hand_over(std::string_view bytes) {
    stop_if_interrupted();
    if (!thread_.joinable()) {
        output_.append(bytes);
        return;
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        wait_and_rethrow(lock);
        piece_ = bytes;
        pending_ = true;
    }
    changed_.notify_all();
}

void AppendingThread::finish() {
    if (!thread_.joinable()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    wait_and_rethrow(lock);
}

void AppendingThread::work() {
    bool failed = false;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return pending_ || stopping_; });
        if (!pending_) return;
        const std::string_view piece = piece_;
        lock.unlock();
        std::exception_ptr failure;
        if (!failed) {
            try {
                output_.append(piece);
            } catch (...) {
                failure = std::current_exception();
                failed = true;
            }
        }
        lock.lock();
        if (failure) failure_ = failure;
        pending_ = false;
        changed_.notify_all();
    }
}

}  // namespace tides
