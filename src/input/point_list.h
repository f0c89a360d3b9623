// The positions of tides.in: a free-form count, then one free-form read of longitude and
// latitude per position, each echoed as a position block to tides.dia before the next is read.
// The list grows with the positions actually read; the count is never claimed up front.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/record_input.h"
#include "records/text_output.h"

namespace tides {

struct PointList {
    std::int32_t nout = 0;
    std::vector<float> xout{0.0f};  // by position number; entry 0 unused
    std::vector<float> yout{0.0f};
    std::vector<std::int64_t> line{0};  // by position number: the line of tides.in that ends it
};

// With `threads` above 0 a list of blank-separated position records is parsed and echoed on that many
// threads; with 0, or when a record is not blank-separated, it is read and echoed record by record.
void read_point_list(RecordInput& tides_in, TextOutput& tides_dia, PointList& points, int threads);

}  // namespace tides
