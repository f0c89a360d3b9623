// How far the positions of tides.out lie from the mesh beside it. tides.out names no element,
// so each position that tides.dia marks outside is located again on coastdata.grd with the fast
// design's locator, from its coordinates as tides.out writes them (six decimals: within 0.1 m of
// the floats the run located), and its distance is taken to the element chosen
// (locate/element_distance.h); a position the run found inside is 0 km away. The mesh is read
// once, without the progress lines of a run, and its box kept for the convention check; a run
// whose chosen positions all lie inside needs no mesh (an empty RunMesh).
#pragma once

#include <memory>
#include <string>

#include "input/mesh.h"
#include "pipeline/designs.h"
#include "predict_tool/position_table.h"
#include "tidy/run_summary.h"

namespace tides::predict_tool {

struct RunMesh {
    std::unique_ptr<Mesh> mesh;  // the locator's index refers to it
    std::unique_ptr<FastDesign::Locator> locator;
    MeshExtent extent;
};

// Reads the mesh at `path`; a missing one is refused with what tides_predict needs it for.
RunMesh read_run_mesh(const std::string& path);

// Fills the table's x, y and distance_km from its coordinates and outside marks, and its
// blank marks for the positions farther than `max_distance_km`.
void set_distances(const RunMesh& mesh, PositionTable& table, double max_distance_km, int threads);

}  // namespace tides::predict_tool
