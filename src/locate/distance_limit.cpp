// The limit read by std::from_chars, which takes "inf" and "infinity" in any case and no
// leading '+', and never depends on the locale.
#include "locate/distance_limit.h"

#include <charconv>

namespace tides {

std::optional<double> parse_max_distance(std::string_view text) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || std::isnan(value) || value < 0.0)
        return std::nullopt;
    return value;
}

}  // namespace tides
