// The one writer of an output while other threads render what it takes: pieces handed over in
// order are appended to the TextOutput by a thread of its own, so that rendering the next piece
// overlaps writing this one, and the file still grows as a prefix of what the run writes (one
// writer, in order: the file system takes one writer per file at a time anyway). A failure of
// the output, or an interruption, met by the writing thread comes back to the caller at its next
// hand-over or at finish, before the caller does anything else with effects: what the output
// holds is then what a writer in the caller's thread would have left. Without a thread of its
// own (one core), the caller's thread writes each piece at once.
#pragma once

#include <condition_variable>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>

#include "records/text_output.h"

namespace tides {

class AppendingThread {
public:
    AppendingThread(TextOutput& output, bool own_thread);
    AppendingThread(const AppendingThread&) = delete;
    AppendingThread& operator=(const AppendingThread&) = delete;
    // Waits for the piece being written; never throws (a failure not yet collected is dropped).
    ~AppendingThread();

    // Waits until the piece handed over before is written (rethrowing its failure), then hands
    // `bytes` over; they must stay valid and unchanged until the next hand_over or finish.
    void hand_over(std::string_view bytes);
    // Waits until the last piece is written; rethrows its failure.
    void finish();

private:
    void wait_and_rethrow(std::unique_lock<std::mutex>& lock);
    void work();

    TextOutput& output_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string_view piece_;
    bool pending_ = false;  // piece_ is handed over and not yet written
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace tides
