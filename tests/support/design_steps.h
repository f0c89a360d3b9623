// The steps of a run without its messages, in process, for one design: the positions read, every
// element choice and every interpolated harmonic, with the constituents of the last load and the
// node error if one came. Tests compare the designs with it, and the tool's outputs with the
// values it computed.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pipeline/positions.h"
#include "input/mesh.h"
#include "input/point_list.h"
#include "failures/file_failure.h"
#include "records/record_input.h"
#include "output/text_output.h"
#include "support/run_tool.h"

namespace tides {

inline bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

struct Outcome {
    PointList points;
    std::vector<ElementChoice> choices;
    std::int32_t nhc = 0;
    std::vector<std::string> names;
    std::vector<Harmonic> rows;  // by position, then constituent
    std::vector<Harmonic> by_constituent;  // the same, taken one constituent at a time
    std::vector<std::int32_t> choices_kept_apart;  // positions whose kept choice is not the locator's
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
        // Small tasks, so that the fixtures cross their edges.
        const LocatedPositions located = locate_all(locator, points, Design::threads(), 3);
        for (std::size_t at = 0; at < located.nne.size(); ++at) {
            outcome.choices.push_back(choice_of(mesh, located, at));
            // What the run keeps of a choice gives back the locator's choice, bit for bit.
            ElementChoice direct;
            locator.locate(points.xout[at + 1], points.yout[at + 1], direct);
            const ElementChoice& kept = outcome.choices.back();
            if (!(direct.nne == kept.nne && direct.n1 == kept.n1 && direct.n2 == kept.n2 && direct.n3 == kept.n3 &&
                  same_bits(direct.area, kept.area) && same_bits(direct.aemin, kept.aemin))) {
                outcome.choices_kept_apart.push_back(static_cast<std::int32_t>(at + 1));
            }
        }
        typename Design::Database database(mesh, located.nne, Design::threads());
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
            std::vector<ElementChoice> choices;
            position_results(mesh, located, seam, 1, points.nout, choices, outcome.rows);
            // One constituent at a time, over ranges that cut the positions anywhere.
            outcome.by_constituent.resize(outcome.rows.size());
            std::vector<Harmonic> one(5);
            for (std::int32_t k = 1; k <= outcome.nhc; ++k) {
                for (std::int32_t first = 1; first <= points.nout; first += 5) {
                    const std::int32_t count = std::min(5, points.nout - first + 1);
                    seam.constituent_rows(k, first, count, one.data());
                    for (std::int32_t j = 0; j < count; ++j) {
                        outcome.by_constituent[static_cast<std::size_t>((first + j - 1) * outcome.nhc + k - 1)] =
                            one[static_cast<std::size_t>(j)];
                    }
                }
            }
        }
        sink.close();
    }
    std::filesystem::current_path(before);
    return outcome;
}

}  // namespace tides
