// The run summary on standard error: how many positions were read, how many drew the
// outside-the-mesh warning, and the largest proximity index with its position; and the
// convention check, which says when most positions lie outside the mesh but would lie inside
// the box of its nodes with their longitudes shifted by +360 or -360 degrees, or with longitude
// and latitude swapped. The tally is fed position by position in list order, so a run can feed
// it a range at a time; the texts come from the finished tally alone.
#pragma once

#include <cstdint>
#include <string>

#include "input/mesh.h"
#include "tidy/position_facts.h"

namespace tides {

// The box of the mesh's nodes; `empty` when no node line defines a node.
struct MeshExtent {
    bool empty = true;
    float xmin = 0.0f;
    float xmax = 0.0f;
    float ymin = 0.0f;
    float ymax = 0.0f;
};

MeshExtent mesh_extent(const Mesh& mesh);

// The ways a list can be in another convention than its mesh, in the order the check prefers.
enum class Convention { shifted_east, shifted_west, swapped };
inline constexpr int convention_count = 3;

struct RunTally {
    std::int64_t nout = 0;
    std::int64_t outside = 0;
    float largest_index = 0.0f;
    std::int32_t largest_at = 0;  // 0 until a position with a defined index is tallied
    // Among the outside positions, those that would lie inside the extent, by Convention.
    std::int64_t inside_if[convention_count] = {0, 0, 0};
};

// Position i (from 1, in list order).
void tally_position(RunTally& tally, const MeshExtent& extent, std::int32_t i, const PositionFacts& facts);

// "tides_coastdata: 12 positions read, none outside the mesh; the largest proximity index is
// 0.000000E+00, at position 1", with its line end.
std::string summary_line(const RunTally& tally);

// The convention line with its line end, or nothing: when more than half of the positions lie
// outside and one convention would put more than half of those inside the extent.
std::string convention_line(const RunTally& tally);

// What a completed run writes to standard error: nothing when no position drew the outside
// warning (a clean run leaves standard error empty), otherwise the summary line and the
// convention line when there is one.
std::string run_summary(const RunTally& tally);

// "399,000": a count with its thousands set apart.
std::string grouped(std::int64_t count);

}  // namespace tides
