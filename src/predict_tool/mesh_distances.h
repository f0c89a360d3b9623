// How far the positions of tides.out lie from the mesh beside it: a position the run found
// inside is 0 km away; one that tides.dia marks outside is as far as the edges of the element
// the run chose for it (locate/element_distance.h), measured from its coordinates as tides.out
// writes them (six decimals: within 0.1 m of the floats the run located). tides.dia names that
// element and its nodes; when every element it names for a warned position is one of the mesh,
// with those nodes, the distances need only the mesh's nodes and elements. A mesh that does not
// fit them (another coastdata.grd than the run's, an edited tides.dia) has each outside position
// located again on it with the fast design's locator, and its distance taken to the element
// found. The mesh is read once, without the progress lines of a run, and its box kept for the
// convention check; a run whose chosen positions all lie inside needs no mesh (an empty RunMesh).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "input/mesh.h"
#include "pipeline/designs.h"
#include "predict_tool/outside_reports.h"
#include "predict_tool/position_table.h"
#include "tidy/run_summary.h"

namespace tides::predict_tool {

struct RunMesh {
    std::unique_ptr<Mesh> mesh;
    // The element of each warned position, from tides.dia (`warned` ascending); empty when
    // the positions are located again.
    std::vector<long> warned;
    std::vector<std::int32_t> element;
    std::unique_ptr<FastDesign::Locator> locator;  // refers to `mesh`; only to locate again
    MeshExtent extent;
};

// Reads the mesh at `path`; a missing one is refused with what tides_predict needs it for.
// `reports`, when given, are tides.dia's: their elements are taken when the mesh fits them
// all. Without them, or when it does not, the positions are located again. The same as
// read_mesh_alone, then choose_elements.
RunMesh read_run_mesh(const std::string& path, const OutsideReports* reports = nullptr);
// The mesh and its box alone, so that it can be read before tides.dia is read to its end.
RunMesh read_mesh_alone(const std::string& path);
// Readies `run` for set_distances: the elements of `reports` when the mesh fits them all,
// otherwise a locator.
void choose_elements(RunMesh& run, const OutsideReports* reports);

// Fills the table's x, y and distance_km from its coordinates and outside marks, and its
// blank marks for the positions farther than `max_distance_km`.
void set_distances(const RunMesh& mesh, PositionTable& table, double max_distance_km, int threads);

}  // namespace tides::predict_tool
