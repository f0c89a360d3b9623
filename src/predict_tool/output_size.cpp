// The counts are products of integers that a request can make as large as it likes, so every
// product is checked and a count beyond 64 bits is held at the largest value: still above any
// limit, which is all the refusal needs.
#include "predict_tool/output_size.h"

#include <cmath>
#include <limits>

#include "predict_tool/series_text.h"
#include "tidy/run_summary.h"

namespace tides::predict_tool {

namespace {

constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();

std::uint64_t times(std::uint64_t a, std::uint64_t b) { return b != 0 && a > most / b ? most : a * b; }
std::uint64_t plus(std::uint64_t a, std::uint64_t b) { return a > most - b ? most : a + b; }

std::uint64_t digits(long n) {
    std::uint64_t count = 1;
    for (; n >= 10; n /= 10) ++count;
    return count;
}

std::string count_text(std::uint64_t n) {
    return n == most ? "more than " + grouped(std::numeric_limits<std::int64_t>::max())
                     : grouped(static_cast<std::int64_t>(
                           std::min<std::uint64_t>(n, std::numeric_limits<std::int64_t>::max())));
}

std::string positions_text(std::uint64_t n) { return count_text(n) + (n == 1 ? " position" : " positions"); }

}  // namespace

OutputSize output_size(const std::vector<long>& numbers, std::uint64_t coordinate_bytes,
                       const std::vector<char>& outside, const Instants& instants, bool extremes, double extremes_start,
                       double extremes_end) {
    OutputSize size;
    size.positions = numbers.size();
    size.instants = instants.count;
    size.series_rows = times(size.positions, instants.count);
    // A row: number, longitude, latitude, outside (one character), distance, time (20), three
    // values, eight commas and the line end; inside, the distance is 0.000 and each value has at
    // least six characters.
    std::uint64_t per_instant = coordinate_bytes;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const bool inside = !outside.empty() && outside[i] == 0;
        per_instant = plus(per_instant, digits(numbers[i]) + 1 + 20 + (inside ? 5 + 3 * 6 : 0) + 8 + 1);
    }
    size.series_bytes_at_least = plus(times(per_instant, instants.count), series_header.size());
    if (extremes && extremes_end > extremes_start) {
        const double span = extremes_end - extremes_start;
        size.extremes_intervals =
            times(size.positions, static_cast<std::uint64_t>(std::ceil(span / extremes_interval)));
        size.extremes_days = static_cast<std::uint64_t>(std::ceil(span / 86400.0));
    }
    return size;
}

std::optional<std::string> size_refusal(const OutputSize& size, std::uint64_t max_rows) {
    const std::string limit =
        ", more than the limit of " + count_text(max_rows) + " rows (--max-rows N raises it); no file was written";
    if (size.series_rows > max_rows) {
        const std::uint64_t instants = size.instants;
        return "tides_predict: the series would have " + count_text(size.series_rows) + " rows (" +
               positions_text(size.positions) + " at " + count_text(instants) +
               (instants == 1 ? " instant" : " instants") + ", at least " + count_text(size.series_bytes_at_least) +
               " bytes)" + limit;
    }
    if (size.extremes_intervals > max_rows) {
        return "tides_predict: the high and low waters would be sought in " + count_text(size.extremes_intervals) +
               " ten-minute intervals, each holding at most one (" + positions_text(size.positions) + " over " +
               count_text(size.extremes_days) + (size.extremes_days == 1 ? " day" : " days") + ")" + limit;
    }
    return std::nullopt;
}

}  // namespace tides::predict_tool
