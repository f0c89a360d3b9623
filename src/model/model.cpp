// A slice of positions is located, planned as the run plans its positions (pipeline/positions.h),
// matched with the index's rows and combined in parallel, in one loop; its positions that the
// kept rows cannot serve are then taken in list order: their rows from the replay (or the
// failure there), their entries combined anew. The mesh is read without progress lines: a
// library caller has no console of the run.
#include "model/model.h"

#include <algorithm>
#include <array>
#include <vector>

#include "harmonics/phasor_rows.h"
#include "parallel/parallel_for.h"
#include "pipeline/positions.h"
#include "records/record_input.h"

namespace tides {

namespace {

// The index's rows of the nodes of element slots 1, 2, 3 of a planned position (-1 for a block
// the index did not keep).
std::array<std::int32_t, 3> rows_by_slot(const DatabaseIndex& index, const NodeOrder& order) {
    std::array<std::int32_t, 3> rows{};
    for (int ii = 0; ii < 3; ++ii) rows[static_cast<std::size_t>(order.no[ii] - 1)] = index.row(order.nn[ii]);
    return rows;
}

}  // namespace

Model::Model(std::string grd, std::string tdb, int threads)
    : grd_(std::move(grd)), tdb_(std::move(tdb)), mesh_(std::make_unique<Mesh>()) {
    {
        RecordInput input(grd_);
        read_mesh_counts(input, *mesh_);
        read_mesh_tables(input, *mesh_, FastDesign::table_reading());
    }
    locator_ = std::make_unique<FastDesign::Locator>(*mesh_);
    const Mesh& mesh = *mesh_;
    std::vector<char> named(mesh.x.size(), 0);
    for (std::int32_t e = 1; e <= mesh.ne; ++e) {
        const std::size_t at = static_cast<std::size_t>(e);
        for (std::int32_t slot : {mesh.nm1[at], mesh.nm2[at], mesh.nm3[at]}) named[static_cast<std::size_t>(slot)] = 1;
    }
    std::vector<std::int32_t> nodes;  // ascending, as the slots
    for (std::size_t slot = 1; slot < named.size(); ++slot) {
        if (named[slot] != 0) nodes.push_back(mesh.node_number(static_cast<std::int32_t>(slot)));
    }
    index_ = index_phasors(tdb_, std::move(nodes), threads);
    if (!index_.usable) fail_as_unreadable_header(tdb_);
    replayed_ = HarmonicRows(index_.nhc);
    replay_.emplace(index_, tdb_, replayed_);
}

// The lock covers both the replay and the row lookup, as either may run while another thread adds
// rows. The returned pointers are used after it is released, which holds only because rows stay in
// place.
SlotPhasors Model::replayed_phasors(const ElementChoice& choice) const {
    std::lock_guard<std::mutex> lock(replay_mutex_);
    const std::array<std::int32_t, 3> rows = replay_->rows_by_slot(*mesh_, choice);
    return {phasors_of(replayed_, rows[0]), phasors_of(replayed_, rows[1]), phasors_of(replayed_, rows[2])};
}

void Model::constants(const float* x, const float* y, std::size_t n, ElementChoice* choices, Harmonic* out, int threads,
                      const std::function<bool()>& stop) const {
    const std::size_t nhc = static_cast<std::size_t>(index_.nhc);
    constexpr std::size_t chunk = 1024;
    const Mesh& mesh = *mesh_;
    // Stands for the rows of a position that the kept rows cannot serve until its turn comes.
    const std::vector<HarmonicPhasors> none(nhc, HarmonicPhasors{});
    std::vector<char> left(std::min(n, slice));
    for (std::size_t first = 0; first < n; first += slice) {
        if (stop && stop()) throw ConstantsStopped{};
        const std::size_t count = std::min(slice, n - first);
        parallel_for((count + chunk - 1) / chunk, threads, [&](std::size_t c) {
            std::array<SlotPhasors, chunk> slots;
            std::array<Weights, chunk> weights;
            const std::size_t begin = first + c * chunk, end = std::min(first + count, begin + chunk);
            for (std::size_t j = begin; j < end; ++j) {
                ElementChoice& choice = choices[j];
                choice = ElementChoice{};
                locator_->locate(x[j], y[j], choice);
                std::array<std::int32_t, 3> r = {-1, -1, -1};
                if (choice.nne != 0) {
                    const PositionPlan plan = plan_position(mesh, choice, x[j], y[j]);
                    weights[j - begin] = plan.weights;
                    r = rows_by_slot(index_, plan.order);
                }
                left[j - first] = r[0] < 0 || r[1] < 0 || r[2] < 0;
                slots[j - begin] = left[j - first]
                                       ? SlotPhasors{none.data(), none.data(), none.data()}
                                       : SlotPhasors{phasors_of(index_.rows, r[0]), phasors_of(index_.rows, r[1]),
                                                     phasors_of(index_.rows, r[2])};
            }
            combine_positions(
                end - begin, index_.nhc, [&](std::size_t j) { return slots[j]; },
                [&](std::size_t j) -> const Weights& { return weights[j]; }, out + begin * nhc);
        });
        for (std::size_t j = first; j < first + count; ++j) {
            if (left[j - first] == 0) continue;
            const ElementChoice& choice = choices[j];
            if (choice.nne == 0) throw UnservedPosition(j);
            const SlotPhasors slots = replayed_phasors(choice);
            const Weights weights = plan_position(mesh, choice, x[j], y[j]).weights;
            combine_positions(
                1, index_.nhc, [&](std::size_t) { return slots; },
                [&](std::size_t) -> const Weights& { return weights; }, out + j * nhc);
        }
    }
}

}  // namespace tides
