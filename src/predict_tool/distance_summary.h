// What tides_predict says of the positions it predicted: one line on standard error with how
// many lie outside the mesh, how far the farthest is, and how many of them are left blank by
// --max-distance; then the convention check's line of tides_coastdata (tidy/run_summary.h),
// with the same counts, when most positions lie outside but would lie inside the mesh's box
// in another longitude convention or with longitude and latitude swapped. Nothing when every
// position lies inside. Fed a table at a time, each chosen position once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "predict_tool/position_table.h"
#include "tidy/run_summary.h"

namespace tides::predict_tool {

struct DistanceTally {
    RunTally run;                    // positions, outside, and the conventions that would bring them in
    std::int64_t blank_far = 0;      // left blank, farther than the limit
    std::int64_t blank_unknown = 0;  // left blank, at no known distance
    double farthest_km = 0.0;        // of the known distances of positions outside
    bool any_distance = false;       // whether one is known
};

void tally_table(DistanceTally& tally, const MeshExtent& extent, const PositionTable& table);

// "tides_predict: 4 of 17 positions lie outside the mesh, up to 23.5 km from it; 2 of them, farther
// than 10 km (--max-distance), are left blank" (and how many at no known distance: coordinates
// tides.out does not show, a position no element serves), then the convention line; each with
// its line end.
// `tool` names the executable that says it.
std::string distance_summary(const DistanceTally& tally, double max_distance_km,
                             std::string_view tool = "tides_predict");

}  // namespace tides::predict_tool
