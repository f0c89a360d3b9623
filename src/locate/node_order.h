// What the rest of a position's pipeline takes from the chosen element: the linear weights of
// the position for the element's three slots, the node numbers in ascending order with the slot
// each came from (the database is read forward, so nodes are sought in ascending order), and the
// element report.
#pragma once

#include <cstdint>
#include <string>

#include "input/mesh.h"
#include "locate/element_locator.h"

namespace tides {

struct Weights {
    float sta1 = 0.0f;
    float sta2 = 0.0f;
    float sta3 = 0.0f;
};

struct NodeOrder {
    std::int32_t nn[3] = {0, 0, 0};  // ascending node numbers
    std::int32_t no[3] = {0, 0, 0};  // element slot (1..3) of each
};

Weights compute_weights(const Mesh& mesh, const ElementChoice& choice, float xo, float yo);

// Needs three distinct node numbers, which the mesh reader guarantees.
NodeOrder order_nodes(const ElementChoice& choice);

}  // namespace tides
