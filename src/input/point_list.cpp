// Reading of tides.in and the position echo.
#include "input/point_list.h"

#include "records/fixed_format.h"
#include "records/free_form_reader.h"

namespace tides {

namespace {
const FixedFormat& position_block_layout() {
    using namespace layout;
    static const FixedFormat format = record_break() + record_break() +
                                      text(" OUTPUT WILL BE GENERATED FOR THE POSITION: ") + record_break() +
                                      blanks(5) + real_fixed(11, 6) + text(" E LONGITUDE , ") + real_fixed(11, 6) +
                                      text(" N LATITUDE") + record_break() + record_break();
    return format;
}
}  // namespace

void append_position_block(std::string& out, float xout, float yout) {
    const FieldValue values[] = {xout, yout};
    write_layout(out, position_block_layout(), values);
}

void read_point_list(RecordInput& tides_in, TextOutput& tides_dia, PointList& points) {
    points.nout = FreeFormRead(tides_in).integer("count of positions");
    for (std::int32_t i = 1; i <= points.nout; ++i) {
        FreeFormRead read(tides_in);
        float x = read.real([i] { return "longitude of position " + std::to_string(i); });
        float y = read.real([i] { return "latitude of position " + std::to_string(i); });
        points.xout.push_back(x);
        points.yout.push_back(y);
        append_position_block(tides_dia.buffer(), x, y);
        tides_dia.maybe_flush();
    }
}

}  // namespace tides
