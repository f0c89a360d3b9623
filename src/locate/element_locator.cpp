// Every expression is evaluated in 32-bit floats, one rounding per operation, in the grouping
// written (the build forbids contraction into fused multiply-add): which element wins a near
// tie, and the index printed in a warning, depend on it.
#include "locate/element_locator.h"

#include <cmath>

#include "records/fixed_format.h"

namespace tides {

ProximityIndex proximity_index(const Mesh& mesh, std::int32_t j, float xo, float yo) {
    const float x1 = mesh.x[mesh.nm1[j]], y1 = mesh.y[mesh.nm1[j]];
    const float x2 = mesh.x[mesh.nm2[j]], y2 = mesh.y[mesh.nm2[j]];
    const float x3 = mesh.x[mesh.nm3[j]], y3 = mesh.y[mesh.nm3[j]];
    const float l = (x1 - x3) * (y2 - y3) - (x3 - x2) * (y3 - y1);
    const float a1 = (xo - x3) * (y2 - y3) - (x3 - x2) * (y3 - yo);
    const float a2 = (x1 - x3) * (yo - y3) - (x3 - xo) * (y3 - y1);
    const float a3 = (x1 - xo) * (y2 - yo) - (xo - x2) * (yo - y1);
    const float s = (std::fabs(a1) + std::fabs(a2)) + std::fabs(a3);
    const float size = std::fabs(l);
    return {std::fabs(s - size) / size, l};
}

bool locate_by_scan(const Mesh& mesh, float xo, float yo, ElementChoice& choice) {
    float minimum = starting_minimum;
    bool found = false;
    for (std::int32_t j = 1; j <= mesh.ne; ++j) {
        ProximityIndex p = proximity_index(mesh, j, xo, yo);
        if (p.ae < minimum) {  // NaN never replaces, nor does an equal index
            minimum = p.ae;
            choice.area = p.area;
            choice.nne = j;
            choice.n1 = mesh.nm1[j];
            choice.n2 = mesh.nm2[j];
            choice.n3 = mesh.nm3[j];
            found = true;
        }
    }
    choice.aemin = minimum;
    return found;
}

bool lies_outside(const ElementChoice& choice) { return choice.aemin > outside_threshold; }

void append_warning_block(std::string& out, float aemin) {
    using namespace layout;
    static const FixedFormat format =
        record_break() + record_break() + record_break() + text(" WARNING -  SPECIFIED LOCATION DOES NOT LIE") +
        text(" WITHIN ANY ELEMENT IN THE DOMAIN.") + record_break() + text(" CHECK THE") +
        text(" LONGITUDE AND LATITUDE FOR THIS LOCATION") + text(" PROGRAM WILL ESTIMATE NEAREST ELEMENT") +
        record_break() + text(" THE") + text(" PROXIMITY INDEX FOR THIS LOCATION EQUALS ") + real_exponent(15, 6);
    const FieldValue values[] = {aemin};
    write_layout(out, format, values);
}

}  // namespace tides
