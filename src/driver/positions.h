// What the run does with its positions, apart from the messages: every position located first
// (in parallel where the design has threads: the locator has no effect but its choice), then each
// given its weights and its node order, which its database load takes. A caller that wants the
// results as numbers (the element choices, then the harmonics through HarmonicsDatabase::rows)
// takes the same steps.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "input/mesh.h"
#include "input/point_list.h"
#include "locate/element_locator.h"
#include "locate/node_order.h"
#include "parallel/parallel_for.h"
#include "records/interruption.h"

namespace tides {

// Element choices of all positions; nne stays 0 for a position that no element can serve.
template <class Locator>
std::vector<ElementChoice> locate_all(const Locator& locator, const PointList& points, int threads) {
    std::vector<ElementChoice> choices(static_cast<std::size_t>(std::max(points.nout, 0)));
    constexpr std::size_t chunk = 1024;
    parallel_for((choices.size() + chunk - 1) / chunk, threads, [&](std::size_t c) {
        for (std::size_t i = c * chunk; i < std::min(choices.size(), (c + 1) * chunk); ++i) {
            stop_if_interrupted();  // the reference scan of a large mesh runs long without writing
            locator.locate(points.xout[i + 1], points.yout[i + 1], choices[i]);
        }
    });
    return choices;
}

struct PositionPlan {
    Weights weights;
    NodeOrder order;  // node numbers ascending, with the element slot of each
};

// For a position served by `choice` (nne above 0).
inline PositionPlan plan_position(const Mesh& mesh, const ElementChoice& choice, float xo, float yo) {
    PositionPlan plan{compute_weights(mesh, choice, xo, yo), order_nodes(choice)};
    // The locator works on node slots; their order is the order of the node numbers.
    for (std::int32_t& node : plan.order.nn) node = mesh.node_number(node);
    return plan;
}

}  // namespace tides
