// What the tidy outputs and the run summary know of one position besides its harmonics: where
// it is, whether it drew the outside-the-mesh warning, its proximity index, its element and its
// distance from the mesh (locate/element_distance.h). A
// range of positions with their harmonics and current ellipses is a TidyBatch, the one thing
// the tidy writers take, so that a run can hand them its positions in order, a range at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "input/harmonic.h"
#include "input/mesh.h"
#include "locate/distance_limit.h"
#include "locate/element_distance.h"
#include "locate/element_locator.h"
#include "tidy/current_ellipse.h"

namespace tides {

struct PositionFacts {
    float xout = 0.0f;
    float yout = 0.0f;
    float aemin = 0.0f;        // proximity index of the element chosen
    std::int32_t element = 0;  // its number
    bool outside = false;      // drew the warning
    float distance_km = 0.0f;  // from the mesh: 0 inside, NaN for a position no element serves
};

inline PositionFacts position_facts(float xout, float yout, const ElementChoice& choice) {
    return {xout, yout, choice.aemin, choice.nne, lies_outside(choice)};
}

// The same with the distance from the mesh, for the tidy outputs.
inline PositionFacts position_facts(const Mesh& mesh, float xout, float yout, const ElementChoice& choice) {
    PositionFacts facts = position_facts(xout, yout, choice);
    facts.distance_km = static_cast<float>(distance_from_mesh_km(mesh, choice, xout, yout));
    return facts;
}

// Positions first .. first + facts.size() - 1, with `nhc` harmonics and ellipses each, by
// position then constituent.
struct TidyBatch {
    std::int32_t first = 1;
    std::int32_t nhc = 0;
    std::vector<PositionFacts> facts;
    std::vector<Harmonic> harmonics;
    std::vector<CurrentEllipse> ellipses;
};

// The ellipses of the batch from its east and north velocities.
void complete_ellipses(TidyBatch& batch);

// Whether a position's values are left out of the tidy outputs: its proximity index exceeds the
// largest one asked for (an undefined index never does), or its distance from the mesh, as
// written, the limit on it (locate/distance_limit.h).
inline bool values_missing(const PositionFacts& facts, float max_index, double max_distance_km) {
    return facts.aemin > max_index || beyond_limit(facts.distance_km, max_distance_km);
}

}  // namespace tides
