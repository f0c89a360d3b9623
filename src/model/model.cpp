// A slice of positions is located, weighted and matched with the index's rows in parallel; its
// positions that the kept rows cannot serve then take their rows in list order from the replay
// (or fail there), and the slice is combined in parallel. The progress lines of the mesh reader
// go nowhere: a library caller has no console of the run.
#include "model/model.h"

#include <algorithm>
#include <vector>

#include "harmonics/phasor_rows.h"
#include "locate/node_order.h"
#include "parallel/parallel_for.h"
#include "records/record_input.h"
#include "records/text_output.h"

namespace tides {

Model::Model(std::string grd, std::string tdb, int threads)
    : grd_(std::move(grd)), tdb_(std::move(tdb)), mesh_(std::make_unique<Mesh>()) {
    {
        RecordInput input(grd_);
        TextOutput progress = TextOutput::create("/dev/null");
        read_mesh_counts(input, *mesh_);
        read_mesh_tables(input, progress, *mesh_, FastDesign::table_reading());
        progress.close();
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
    if (!index_.usable) {
        RecordInput input;
        NodeHarmonics harmonics;
        const std::int32_t nn[3] = {1, 2, 3}, no[3] = {1, 2, 3};
        fail_as_unreadable_header(tdb_, nn, no, input, harmonics);
    }
    replayed_ = HarmonicRows(index_.nhc);
    replay_.emplace(index_, tdb_, replayed_);
}

SlotPhasors Model::replayed_phasors(const ElementChoice& choice) const {
    std::lock_guard<std::mutex> lock(replay_mutex_);
    const std::array<std::int32_t, 3> rows = replay_->rows_by_slot(*mesh_, choice);
    return {phasors_of(replayed_, rows[0]), phasors_of(replayed_, rows[1]), phasors_of(replayed_, rows[2])};
}

void Model::constants(const float* x, const float* y, std::size_t n, ElementChoice* choices, Harmonic* out,
                      int threads, const std::function<bool()>& stop) const {
    const std::size_t nhc = static_cast<std::size_t>(index_.nhc);
    constexpr std::size_t slice = std::size_t{1} << 16;
    constexpr std::size_t chunk = 1024;
    const Mesh& mesh = *mesh_;
    std::vector<SlotPhasors> slots(std::min(n, slice));
    std::vector<Weights> weights(slots.size());
    std::vector<char> left(slots.size());  // not served by the kept rows
    for (std::size_t first = 0; first < n; first += slice) {
        if (stop && stop()) throw ConstantsStopped{};
        const std::size_t count = std::min(slice, n - first);
        const std::size_t chunks = (count + chunk - 1) / chunk;
        parallel_for(chunks, threads, [&](std::size_t c) {
            for (std::size_t j = c * chunk; j < std::min(count, (c + 1) * chunk); ++j) {
                ElementChoice& choice = choices[first + j];
                choice = ElementChoice{};
                locator_->locate(x[first + j], y[first + j], choice);
                left[j] = 1;
                if (choice.nne == 0) continue;
                weights[j] = compute_weights(mesh, choice, x[first + j], y[first + j]);
                const std::int32_t r1 = index_.row(mesh.node_number(choice.n1));
                const std::int32_t r2 = index_.row(mesh.node_number(choice.n2));
                const std::int32_t r3 = index_.row(mesh.node_number(choice.n3));
                if (r1 < 0 || r2 < 0 || r3 < 0) continue;
                slots[j] = {phasors_of(index_.rows, r1), phasors_of(index_.rows, r2), phasors_of(index_.rows, r3)};
                left[j] = 0;
            }
        });
        for (std::size_t j = 0; j < count; ++j) {
            if (left[j] == 0) continue;
            if (choices[first + j].nne == 0) throw UnservedPosition(first + j);
            slots[j] = replayed_phasors(choices[first + j]);
        }
        parallel_for(chunks, threads, [&](std::size_t c) {
            const std::size_t begin = c * chunk, end = std::min(count, (c + 1) * chunk);
            combine_positions(
                end - begin, index_.nhc, [&](std::size_t j) { return slots[begin + j]; },
                [&](std::size_t j) -> const Weights& { return weights[begin + j]; }, out + (first + begin) * nhc);
        });
    }
}

}  // namespace tides
