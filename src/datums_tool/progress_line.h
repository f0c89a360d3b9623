// The progress of a long run on a terminal: one line on standard error, shown at the start and
// rewritten in place at most twice a second, with the percentage of positions done and the time left at the pace so
// far ("tides_datums: 42% of 400000 positions, about 25 s left"), erased at the end. Nothing at
// all when standard error is not a terminal, so that logs and captured output never hold it.
// Positions may be counted from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>

namespace tides::datums_tool {

class ProgressLine {
public:
    explicit ProgressLine(std::size_t total);  // shown only when standard error is a terminal
    ~ProgressLine();                           // erases the line
    void add(std::size_t positions);

private:
    void show(std::size_t done);

    bool shown_;
    std::size_t total_;
    std::atomic<std::size_t> done_{0};
    std::mutex writing_;
    std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace tides::datums_tool
