// Bytes written at known places of a regular file, from several threads at once: the tables of
// tides.out, whose every line has a known length, so that each batch of lines can be written
// where it belongs by the thread that renders it. Made from a TextOutput after what it collected
// has been handed over; a failure is reported through that output (a FileFailure naming it),
// which then takes nothing more.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "records/text_output.h"

namespace tides {

class PlacedOutput {
public:
    // The output's file from its present end on; nothing when the output is no regular file (a
    // device, a pipe) or has failed: such an output takes its records in order.
    static std::optional<PlacedOutput> at_end_of(TextOutput& output);

    std::int64_t start() const { return start_; }
    // Writes `bytes` at `offset` and returns 0, or the error number; safe from several threads.
    int write_at(std::int64_t offset, std::string_view bytes) const;
    // Reports an error that write_at returned.
    [[noreturn]] void fail_with(int error) { output_.fail_with(error); }
    // After the last write: the output goes on at `end`.
    void end_at(std::int64_t end);

private:
    PlacedOutput(TextOutput& output, int fd, std::int64_t start) : output_(output), fd_(fd), start_(start) {}

    TextOutput& output_;
    int fd_;
    std::int64_t start_;
};

}  // namespace tides
