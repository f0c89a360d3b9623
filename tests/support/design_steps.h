// The steps of a run without its messages, in process, for one design: the positions read, every
// element choice and every interpolated harmonic, with the constituents of the last load and the
// node error if one came; and the comparisons, bit for bit, of choices and harmonics. Tests
// compare the designs and the model with it, and the tool's outputs with the values it computed.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "failures/file_failure.h"
#include "input/mesh.h"
#include "input/point_list.h"
#include "output/text_output.h"
#include "pipeline/positions.h"
#include "records/record_input.h"
#include "support/run_tool.h"

namespace tides {

inline bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// Every field of two element choices, the floats bit for bit.
inline bool same_choice(const ElementChoice& a, const ElementChoice& b) {
    return a.nne == b.nne && a.n1 == b.n1 && a.n2 == b.n2 && a.n3 == b.n3 && same_bits(a.area, b.area) &&
           same_bits(a.aemin, b.aemin);
}

// The amplitudes and phases, among the first `count` harmonics of a and b, whose bits differ.
inline int differing_harmonics(const std::vector<Harmonic>& a, const std::vector<Harmonic>& b, std::size_t count) {
    int differing = 0;
    for (std::size_t r = 0; r < count; ++r) {
        for (std::size_t q = 0; q < quantity_count; ++q) {
            const AmplitudePhase &u = a[r].quantities[q], &v = b[r].quantities[q];
            differing += !same_bits(u.amp, v.amp) + !same_bits(u.pha, v.pha);
        }
    }
    return differing;
}

// The working directory of a test for its scope: steps and calls that open the case's files by
// the names a run uses, so that their diagnostics name the files alike.
class InDirectory {
public:
    explicit InDirectory(const tides_test::ScratchDir& dir) : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir.path());
    }
    ~InDirectory() { std::filesystem::current_path(before_); }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    std::filesystem::path before_;
};

struct Outcome {
    PointList points;
    std::vector<ElementChoice> choices;
    std::int32_t nhc = 0;
    std::vector<std::string> names;
    std::vector<Harmonic> rows;                    // by position, then constituent
    std::vector<Harmonic> by_constituent;          // the same, taken one constituent at a time
    std::vector<std::int32_t> choices_kept_apart;  // positions whose kept choice is not the locator's
    std::optional<std::int32_t> node_error_at;     // the position whose load found the node error
    NodeError node_error{0, 0};
    std::optional<std::int32_t> failure_at;  // the position whose load was an input failure
    std::string failure;                     // its diagnostic line
};

// Runs one design's steps in `dir`, whose files name coastdata.tdb as the run does.
template <class Design>
Outcome run_design(const tides_test::ScratchDir& dir) {
    const InDirectory in(dir);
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
            if (!same_choice(direct, outcome.choices.back())) {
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
    return outcome;
}

}  // namespace tides
