// A case's folder read, located and loaded the way the fast design's run does it, without its
// messages and files, for the benchmarks that time what comes after (table_values,
// locate_interpolate): the positions and the mesh read, every position located on all usable
// cores and its element's weights and node order loaded into the database rows in list order.
// None of it is timed by the benchmarks.
#pragma once

#include <cstdint>
#include <filesystem>

#include "input/point_list.h"
#include "output/text_output.h"
#include "pipeline/designs.h"
#include "pipeline/positions.h"

namespace tides::bench {

inline Mesh read_case_mesh(TextOutput& sink) {
    RecordInput grd("coastdata.grd");
    Mesh mesh;
    read_mesh_counts(grd, mesh);
    read_mesh_tables(grd, sink, mesh, FastDesign::table_reading());
    return mesh;
}

inline PointList read_case_points(TextOutput& sink) {
    RecordInput tides_in("tides.in");
    PointList points;
    read_point_list(tides_in, sink, points, FastDesign::table_reading());
    return points;
}

// Reads the case in the current folder; the locator refers to the mesh, so a case stays where
// it was made.
struct LoadedCase {
    LoadedCase()
        : points(read_case_points(sink)), mesh(read_case_mesh(sink)), locator(mesh),
          located(locate_all(locator, points, threads)), database(mesh, located.nne, threads) {
        load_all();
    }
    LoadedCase(const LoadedCase&) = delete;
    LoadedCase& operator=(const LoadedCase&) = delete;

    // Every position's weights and node order loaded again, from `located`.
    void load_all() {
        for (std::int32_t i = 1; i <= points.nout; ++i) {
            const ElementChoice choice = choice_of(mesh, located, static_cast<std::size_t>(i - 1));
            const PositionPlan plan = plan_position(mesh, choice, points.xout[i], points.yout[i]);
            database.load(i, plan.order, plan.weights);
        }
    }

    int threads = FastDesign::threads();
    TextOutput sink = TextOutput::create("/dev/null");
    PointList points;
    Mesh mesh;
    FastDesign::Locator locator;
    LocatedPositions located;
    FastDesign::Database database;
};

}  // namespace tides::bench
