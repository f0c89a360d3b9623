// The reference scan and the warning block. The index itself is computed by proximity_index_of
// in the header, shared with the spatial index.
#include "locate/element_locator.h"

#include "records/fixed_format.h"

namespace tides {

ProximityIndex proximity_index(const Mesh& mesh, std::int32_t j, float xo, float yo) {
    return proximity_index_of(mesh.x[mesh.nm1[j]], mesh.y[mesh.nm1[j]], mesh.x[mesh.nm2[j]], mesh.y[mesh.nm2[j]],
                              mesh.x[mesh.nm3[j]], mesh.y[mesh.nm3[j]], xo, yo);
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
