// What tides.dia says of the positions, as tides_predict reads it (its texts:
// messages/run_messages.h): how many element reports it holds, the positions that drew the
// outside-the-mesh warning, and for each of those the element the run chose for it, with its
// nodes, as the element report that follows the warning names them. Read without tides.out, so
// that it can be read while tides.out is, and then held to tides.out's count of positions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tides::predict_tool {

// The element of a report and its three node numbers, ascending; element 0 when the report
// does not read as one (a field of asterisks, an edited file).
struct ReportedElement {
    std::int32_t element = 0;
    std::array<std::int32_t, 3> nodes = {0, 0, 0};
};

struct OutsideReports {
    std::size_t reports = 0;
    std::vector<long> warned;               // numbers from 1, ascending
    std::vector<ReportedElement> elements;  // per warned position
};
// `on_warned`, when given, is called with each warned position's number as the scan meets it.
OutsideReports scan_outside(const std::string& path, const std::function<void(long)>& on_warned = {});

// Per chosen position (`numbers`, ascending, of the `total` in tides.out), 1 for one that drew
// the warning; refuses a tides.dia whose count of reports is not `total`.
std::vector<char> outside_marks(const OutsideReports& scan, const std::string& path, const std::vector<long>& numbers,
                                std::size_t total);

}  // namespace tides::predict_tool
