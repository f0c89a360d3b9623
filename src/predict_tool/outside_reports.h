// What tides.dia says of the positions, as tides_predict reads it (its texts:
// messages/run_messages.h): how many element reports it holds, and the positions that drew the
// outside-the-mesh warning. Read without tides.out, so that it can be read while tides.out is,
// and then held to tides.out's count of positions.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tides::predict_tool {

struct OutsideReports {
    std::size_t reports = 0;
    std::vector<long> warned;  // numbers from 1, ascending
};
OutsideReports scan_outside(const std::string& path);

// Per chosen position (`numbers`, ascending, of the `total` in tides.out), 1 for one that drew
// the warning; refuses a tides.dia whose count of reports is not `total`.
std::vector<char> outside_marks(const OutsideReports& scan, const std::string& path, const std::vector<long>& numbers,
                                std::size_t total);

}  // namespace tides::predict_tool
