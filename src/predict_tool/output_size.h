// The size of tides_predict's outputs, known before the first byte is written and held to
// --max-rows, so that a request for billions of rows (a step of a second over years, the high
// and low waters of centuries) is refused at once instead of filling a disk or running for
// hours. The series is counted exactly: its rows (chosen positions x instants) and the least
// bytes they take (every field but the distance and the values is known before they are
// computed; at a position inside the mesh the distance is "0.000" and a value takes at least six
// characters, at one outside, or not known to be inside, both may be blank). High and low waters
// cannot be counted before they are found, so the extremes count the ten-minute intervals of the
// range, each of which holds at most one of them (no tide of the prediction table's
// constituents turns twice within ten minutes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "predict_tool/instants.h"

namespace tides::predict_tool {

inline constexpr double extremes_interval = 600.0;  // seconds

// What the outputs of a run would hold.
struct OutputSize {
    std::uint64_t positions = 0;
    std::uint64_t instants = 0;
    // The counts below are held at the largest value when they go beyond it.
    std::uint64_t series_rows = 0;
    std::uint64_t series_bytes_at_least = 0;
    std::uint64_t extremes_intervals = 0;  // 0 without --extremes
    std::uint64_t extremes_days = 0;       // the range searched, whole days rounded up
};

// `numbers` are the chosen positions, whose coordinates as written take `coordinate_bytes`;
// `outside` marks those outside the mesh (empty when not known: all may be).
OutputSize output_size(const std::vector<long>& numbers, std::uint64_t coordinate_bytes,
                       const std::vector<char>& outside, const Instants& instants, bool extremes, double extremes_start,
                       double extremes_end);

// The refusal when an output would have more rows than `max_rows`, or none.
std::optional<std::string> size_refusal(const OutputSize& size, std::uint64_t max_rows);

}  // namespace tides::predict_tool
