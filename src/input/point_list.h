// The positions of tides.in: a free-form count, then one free-form read of longitude and
// latitude per position, each echoed as a position block to tides.dia before the next is read.
// The list grows with the positions actually read; the count is never claimed up front.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/blank_records.h"
#include "records/record_input.h"
#include "output/text_output.h"

namespace tides {

struct PointList {
    std::int32_t nout = 0;
    std::vector<float> xout{0.0f};  // by position number; entry 0 unused
    std::vector<float> yout{0.0f};
    std::vector<std::int64_t> line{0};  // by position number: the line of tides.in that ends it
};

// Read the way `reading` says; a whole table read at once is echoed on its threads too.
void read_point_list(RecordInput& tides_in, TextOutput& tides_dia, PointList& points, const TableReading& reading);

}  // namespace tides
