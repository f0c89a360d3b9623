// The blocks of the run's messages written straight into place hold the same bytes as their
// layouts through write_layout, on values that take every path of their fields: signs, zeros,
// the widest values, asterisks, infinities and NaN.
#include "messages/run_messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "records/fixed_format.h"

namespace tides {
namespace {

using namespace layout;

// Longitude comes before latitude, the order of the arguments and of the values in the test, and
// each takes a real field 11 wide with 6 decimals.
const FixedFormat position_layout = record_break() + record_break() +
                                    text(" OUTPUT WILL BE GENERATED FOR THE POSITION: ") + record_break() + blanks(5) +
                                    real_fixed(11, 6) + text(" E LONGITUDE , ") + real_fixed(11, 6) +
                                    text(" N LATITUDE") + record_break() + record_break();
// Neighbouring text pieces join with nothing between them, so the blank that opens each piece is
// what keeps the words apart.
const FixedFormat warning_layout =
    record_break() + record_break() + record_break() + text(" WARNING -  SPECIFIED LOCATION DOES NOT LIE") +
    text(" WITHIN ANY ELEMENT IN THE DOMAIN.") + record_break() + text(" CHECK THE") +
    text(" LONGITUDE AND LATITUDE FOR THIS LOCATION") + text(" PROGRAM WILL ESTIMATE NEAREST ELEMENT") +
    record_break() + text(" THE") + text(" PROXIMITY INDEX FOR THIS LOCATION EQUALS ") + real_exponent(15, 6);
// One list of four values feeds both records: the element number first, then the three node
// numbers taken by the repeated field, each eight columns wide.
const FixedFormat element_layout = text(" SPECIFIED LOCATION WAS FOUND IN ELEMENT ") + integer_field(8) +
                                   record_break() + blanks(5) + text(" WHICH IS MADE UP OF NODES ") +
                                   repeat(3, integer_field(8)) + record_break() + record_break();

// Eleven columns with six decimals leave four characters before the point, sign included. As
// floats, 9999.9999f is already 10000 and -999.99999f is -1000, so both need twelve characters and
// do not fit, while -1e-7f rounds to a zero whose sign still has to match.
const float reals[] = {0.0f,     -0.0f,      -69.32281f,  42.14658f, 1e-7f,
                       -1e-7f,   9999.9999f, -999.99999f, 1e25f,     45.518f,
                       1e-30f,   -1e30f,     1e38f,       123456.7f, std::numeric_limits<float>::denorm_min(),
                       INFINITY, -INFINITY,  NAN,         0.5e-6f,   -0.5e-6f};
// An eight-column field is exactly filled by 99999999 and by -9999999; one digit more, as in
// 100000000 and -10000000, no longer fits.
const std::int32_t integers[] = {0,
                                 1,
                                 -1,
                                 7,
                                 479670,
                                 99999999,
                                 100000000,
                                 -9999999,
                                 -10000000,
                                 std::numeric_limits<std::int32_t>::max(),
                                 std::numeric_limits<std::int32_t>::min()};

TEST(RunMessages, BlocksMatchTheirLayouts) {
    for (const float x : reals) {
        for (const float y : reals) {
            // Both strings start non-empty, so a side that overwrote its string would differ from
            // one that appends.
            std::string direct = "kept", through = "kept";
            append_position_block(direct, x, y);
            const FieldValue values[] = {x, y};
            write_layout(through, position_layout, values);
            EXPECT_EQ(direct, through) << x << " " << y;
        }
        std::string direct = "kept", through = "kept";
        append_warning_block(direct, x);
        const FieldValue values[] = {x};
        write_layout(through, warning_layout, values);
        EXPECT_EQ(direct, through) << x;
    }
    for (const std::int32_t nne : integers) {
        for (const std::int32_t node : integers) {
            // The fixed 12 stands between two changing nodes, so a field of the wrong width shifts
            // what follows it.
            const std::int32_t nn[3] = {node, 12, node};
            std::string direct = "kept", through = "kept";
            append_element_report(direct, nne, nn);
            const FieldValue values[] = {nne, nn[0], nn[1], nn[2]};
            write_layout(through, element_layout, values);
            EXPECT_EQ(direct, through) << nne << " " << node;
        }
    }
}

}  // namespace
}  // namespace tides
