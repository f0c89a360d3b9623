// The steps of a run without its messages, in process, for one design: the positions read, every
// element choice and every interpolated harmonic, with the constituents of the last load and the
// node error if one came. Tests compare the designs with it, and the tool's outputs with the
// values it computed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "driver/positions.h"
#include "input/mesh.h"
#include "input/point_list.h"
#include "records/file_failure.h"
#include "records/record_input.h"
#include "records/text_output.h"
#include "support/run_tool.h"

namespace tides {

struct Outcome {
    PointList points;
    std::vector<ElementChoice> choices;
    std::int32_t nhc = 0;
    std::vector<std::string> names;
    std::vector<Harmonic> rows;  // by position, then constituent
    std::optional<std::int32_t> node_error_at;  // the position whose load found the node error
    NodeError node_error{0, 0};
    std::optional<std::int32_t> failure_at;  // the position whose load was an input failure
    std::string failure;                     // its diagnostic line
};

// Runs one design's steps in `dir`, whose files name coastdata.tdb as the run does.
template <class Design>
Outcome run_design(const tides_test::ScratchDir& dir) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    Outcome outcome;
    {
        TextOutput sink = TextOutput::create("sink.txt");
        RecordInput tides_in("tides.in");
        RecordInput grd("coastdata.grd");
        PointList& points = outcome.points;
        read_point_list(tides_in, sink, points, Design::table_reading());
        Mesh mesh;
        read_mesh_counts(grd, mesh);
        read_mesh_tables(grd, sink, mesh, Design::table_reading());
        const typename Design::Locator locator(mesh);
        outcome.choices = locate_all(locator, points, Design::threads());
        typename Design::Database database(mesh, outcome.choices, Design::threads());
        HarmonicsDatabase& seam = database;
        for (std::int32_t i = 1; i <= points.nout && !outcome.node_error_at && !outcome.failure_at; ++i) {
            const ElementChoice& choice = outcome.choices[static_cast<std::size_t>(i - 1)];
            const PositionPlan plan = plan_position(mesh, choice, points.xout[i], points.yout[i]);
            try {
                seam.load(i, plan.order, plan.weights);
            } catch (const NodeError& error) {
                outcome.node_error_at = i;
                outcome.node_error = error;
            } catch (const FileFailure& failure) {
                outcome.failure_at = i;
                outcome.failure = failure.what();
            }
        }
        if (!outcome.node_error_at && !outcome.failure_at) {
            outcome.nhc = seam.constituents().nhc;
            for (std::int32_t k = 1; k <= outcome.nhc; ++k) outcome.names.push_back(seam.constituents().name[k]);
            outcome.rows.resize(static_cast<std::size_t>(points.nout) * static_cast<std::size_t>(outcome.nhc));
            seam.rows(1, points.nout, outcome.rows.data());
        }
        sink.close();
    }
    std::filesystem::current_path(before);
    return outcome;
}

}  // namespace tides
