// The one writer of an output while other threads render what it takes: pieces handed over in
// order are appended to the output by a thread of its own, so that rendering the next piece
// overlaps writing this one, and the file still grows as a prefix of what the run writes (one
// writer, in order: the file system takes one writer per file at a time anyway). A failure of
// the output, or an interruption, met by the writing thread comes back to the caller at its next
// hand-over or at finish, before the caller does anything else with effects: what the output
// holds is then what a writer in the caller's thread would have left. Without a thread of its
// own (one core), the caller's thread writes each piece at once.
#pragma once

#include <functional>
#include <string_view>
#include <utility>

#include "parallel/job_thread.h"

namespace tides {

class AppendingThread {
public:
    // `append` writes one piece to the output.
    AppendingThread(std::function<void(std::string_view)> append, bool own_thread)
        : append_(std::move(append)), writer_(own_thread) {}

    // Waits until the piece handed over before is written (rethrowing its failure), then hands
    // `bytes` over; they must stay valid and unchanged until the next hand_over or finish. Once
    // a piece has failed, the pieces after it are not written.
    void hand_over(std::string_view bytes);
    // Waits until the last piece is written; rethrows its failure.
    void finish() { writer_.finish(); }

private:
    std::function<void(std::string_view)> append_;
    JobThread writer_;  // waits for the piece being written when it goes
};

}  // namespace tides
