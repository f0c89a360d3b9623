/*
 * Adds up finished positions in an atomic total and draws from it the percentage and the time
 * left. The constructor decides once whether anything is shown; add counts in any case, then lets
 * one thread at a time into show. The mutex thereby guards last_, the time of the latest redraw.
 */
#include "datums_tool/progress_line.h"

#include <unistd.h>

#include <cstdio>

namespace tides::datums_tool {

ProgressLine::ProgressLine(std::size_t total)
    : shown_(::isatty(2) == 1 && total > 0), total_(total), start_(std::chrono::steady_clock::now()), last_(start_) {
    if (shown_) {
        std::fprintf(stderr, "\rtides_datums: 0%% of %zu positions\x1b[K", total_);
        std::fflush(stderr);
    }
}

ProgressLine::~ProgressLine() {
    if (shown_) std::fputs("\r\x1b[K", stderr);
}

void ProgressLine::add(std::size_t positions) {
    const std::size_t done = done_ += positions;
    if (!shown_) return;
    std::unique_lock lock(writing_, std::try_to_lock);  // a thread that finds it taken moves on
    if (lock.owns_lock()) show(done);
}

void ProgressLine::show(std::size_t done) {
    const auto now = std::chrono::steady_clock::now();
    // Past this test done is below total_, so the unsigned subtraction below cannot wrap.
    if (now - last_ < std::chrono::milliseconds(500) || done >= total_) return;
    last_ = now;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    // With 100 of 400 positions done in 20 s, 20 * 300 / 100 gives 60 s left.
    const double left = done > 0 ? elapsed * static_cast<double>(total_ - done) / static_cast<double>(done) : 0.0;
    const int percent = static_cast<int>(100.0 * static_cast<double>(done) / static_cast<double>(total_));
    if (left < 90)
        std::fprintf(stderr, "\rtides_datums: %d%% of %zu positions, about %.0f s left\x1b[K", percent, total_, left);
    else
        std::fprintf(stderr, "\rtides_datums: %d%% of %zu positions, about %.0f min left\x1b[K", percent, total_,
                     left / 60.0);
    std::fflush(stderr);
}

}  // namespace tides::datums_tool
