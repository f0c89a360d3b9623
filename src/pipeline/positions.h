// What every position goes through, apart from the messages: located first (in parallel where
// the design has threads: the locator has no effect but its choice), keeping of each choice
// only the element and its proximity index, then given its plan, the weights and the node order
// that its database load takes. The rest of a choice follows from the mesh: the nodes are the
// element's, and the doubled area is the one expression that every locator rates an element by
// (proximity_index_of), whose area part does not depend on the position, so the rebuilt choice
// has the bits the locator gave. A caller that wants the results as numbers takes them from
// position_results, a range of positions at a time. The run (driver/run.h) and the model of the
// Python module (model/model.h) plan their positions alike here.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "failures/interruption.h"
#include "harmonics/harmonics_database.h"
#include "input/mesh.h"
#include "input/point_list.h"
#include "locate/element_locator.h"
#include "locate/node_order.h"
#include "locate/visiting_order.h"
#include "parallel/parallel_for.h"

namespace tides {

// By position (from 0): the element chosen (0 for a position that no element can serve) and its
// proximity index (1.0E25 for such a position).
struct LocatedPositions {
    std::vector<std::int32_t> nne;
    std::vector<float> aemin;
};

// The element choice of every position, `chunk` positions to a task.
template <class Locator>
LocatedPositions locate_all(const Locator& locator, const PointList& points, int threads, std::size_t chunk = 1024) {
    const std::size_t nout = static_cast<std::size_t>(std::max(points.nout, 0));
    LocatedPositions located{std::vector<std::int32_t>(nout), std::vector<float>(nout)};
    chunk = std::max<std::size_t>(chunk, 1);
    const std::vector<std::uint32_t> order = visiting_order(points.xout.data() + 1, points.yout.data() + 1, nout);
    parallel_for((nout + chunk - 1) / chunk, threads, [&](std::size_t c) {
        for (std::size_t k = c * chunk; k < std::min(nout, (c + 1) * chunk); ++k) {
            stop_if_interrupted();  // the reference scan of a large mesh runs long without writing
            const std::size_t i = order[k];
            ElementChoice choice;
            locator.locate(points.xout[i + 1], points.yout[i + 1], choice);
            located.nne[i] = choice.nne;
            located.aemin[i] = choice.aemin;
        }
    });
    return located;
}

// The whole choice of position `at` (from 0), as the locator gave it.
inline ElementChoice choice_of(const Mesh& mesh, const LocatedPositions& located, std::size_t at) {
    ElementChoice choice;
    choice.nne = located.nne[at];
    choice.aemin = located.aemin[at];
    if (choice.nne != 0) {
        choice.n1 = mesh.nm1[choice.nne];
        choice.n2 = mesh.nm2[choice.nne];
        choice.n3 = mesh.nm3[choice.nne];
        choice.area = doubled_area_of(mesh.x[choice.n1], mesh.y[choice.n1], mesh.x[choice.n2], mesh.y[choice.n2],
                                      mesh.x[choice.n3], mesh.y[choice.n3]);
    }
    return choice;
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

// The results of positions first .. first + count - 1 (from 1), all loaded, in position order:
// their element choices, and their harmonics by position then constituent (the bits that the
// tables of tides.out render). The harmonics are computed anew from what the database keeps of
// each position; no table of all results is held anywhere.
inline void position_results(const Mesh& mesh, const LocatedPositions& located, const HarmonicsDatabase& database,
                             std::int32_t first, std::int32_t count, std::vector<ElementChoice>& choices,
                             std::vector<Harmonic>& harmonics) {
    choices.resize(static_cast<std::size_t>(std::max(count, 0)));
    for (std::int32_t j = 0; j < count; ++j)
        choices[static_cast<std::size_t>(j)] = choice_of(mesh, located, static_cast<std::size_t>(first + j - 1));
    harmonics.resize(choices.size() * static_cast<std::size_t>(std::max(database.constituents().nhc, 0)));
    database.rows(first, count, harmonics.data());
}

}  // namespace tides
