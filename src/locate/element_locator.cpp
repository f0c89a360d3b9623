// The reference scan. The index itself is computed by proximity_index_of
// in the header, shared with the spatial index.
#include "locate/element_locator.h"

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

}  // namespace tides
