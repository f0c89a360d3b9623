// The phasors are those the fast design's database computes for the nodes a run needs, here for
// every node an element names, so that any position finds its three. The progress lines of the
// mesh reader go nowhere: a library caller has no console of the run.
#include "model/model.h"

#include <algorithm>
#include <limits>

#include "driver/positions.h"
#include "input/indexed_database.h"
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
    {
        RecordInput input(tdb_);
        read_database_header(input, header_);
    }
    const Mesh& mesh = *mesh_;
    std::vector<char> named(mesh.x.size(), 0);
    for (std::int32_t e = 1; e <= mesh.ne; ++e) {
        const std::size_t at = static_cast<std::size_t>(e);
        for (std::int32_t slot : {mesh.nm1[at], mesh.nm2[at], mesh.nm3[at]}) named[static_cast<std::size_t>(slot)] = 1;
    }
    std::vector<std::int32_t> slots;
    std::vector<std::int32_t> nodes;
    for (std::size_t slot = 1; slot < named.size(); ++slot) {
        if (named[slot] == 0) continue;
        slots.push_back(static_cast<std::int32_t>(slot));
        nodes.push_back(mesh.node_number(static_cast<std::int32_t>(slot)));  // ascending, as the slots
    }
    row_of_slot_.assign(mesh.x.size(), -1);
    if (nodes.empty()) return;
    DatabaseIndex index = index_database(tdb_, nodes, threads);
    if (index.values == nullptr || index.nhc != nhc()) return;  // every position is loaded sequentially
    const std::size_t nhc = static_cast<std::size_t>(index.nhc);
    std::vector<std::int32_t> rows(slots.size(), -1);
    std::int32_t kept = 0;
    for (std::size_t n = 0; n < slots.size(); ++n) {
        rows[n] = index.row(nodes[n]);
        if (rows[n] >= 0) row_of_slot_[static_cast<std::size_t>(slots[n])] = kept++;
    }
    phasors_.resize(static_cast<std::size_t>(kept) * nhc);
    constexpr std::size_t chunk = 4096;
    parallel_for((slots.size() + chunk - 1) / chunk, threads, [&](std::size_t c) {
        for (std::size_t n = c * chunk; n < std::min(slots.size(), (c + 1) * chunk); ++n) {
            if (rows[n] < 0) continue;
            HarmonicPhasors* row = phasors_.data() + static_cast<std::size_t>(row_of_slot_[static_cast<std::size_t>(slots[n])]) * nhc;
            for (std::size_t k = 0; k < nhc; ++k) {
                row[k] = node_phasors(index.harmonic(static_cast<std::int32_t>(k), rows[n]));
            }
        }
    });
}

void Model::constants(const float* x, const float* y, std::size_t n, ElementChoice* choices, Harmonic* out,
                      int threads) const {
    const std::size_t nhc = static_cast<std::size_t>(this->nhc());
    constexpr std::size_t unset = std::numeric_limits<std::size_t>::max();
    constexpr std::size_t chunk = 1024;
    const std::size_t chunks = (n + chunk - 1) / chunk;
    // By chunk: its first position that the kept phasors cannot serve.
    std::vector<std::size_t> first_left(chunks, unset);
    parallel_for(chunks, threads, [&](std::size_t c) {
        for (std::size_t j = c * chunk; j < std::min(n, (c + 1) * chunk); ++j) {
            ElementChoice& choice = choices[j];
            choice = ElementChoice{};
            locator_->locate(x[j], y[j], choice);
            const std::int32_t r1 = choice.nne == 0 ? -1 : row_of_slot_[static_cast<std::size_t>(choice.n1)];
            const std::int32_t r2 = choice.nne == 0 ? -1 : row_of_slot_[static_cast<std::size_t>(choice.n2)];
            const std::int32_t r3 = choice.nne == 0 ? -1 : row_of_slot_[static_cast<std::size_t>(choice.n3)];
            if (r1 < 0 || r2 < 0 || r3 < 0) {
                if (first_left[c] == unset) first_left[c] = j;
                continue;
            }
            const Weights w = plan_position(*mesh_, choice, x[j], y[j]).weights;
            const HarmonicPhasors* p1 = phasors_.data() + static_cast<std::size_t>(r1) * nhc;
            const HarmonicPhasors* p2 = phasors_.data() + static_cast<std::size_t>(r2) * nhc;
            const HarmonicPhasors* p3 = phasors_.data() + static_cast<std::size_t>(r3) * nhc;
            Harmonic* entries = out + j * nhc;
            for (std::size_t k = 0; k < nhc; ++k) entries[k] = interpolate(p1[k], p2[k], p3[k], w);
        }
    });
    const auto first = std::find_if(first_left.begin(), first_left.end(), [](std::size_t j) { return j != unset; });
    if (first == first_left.end()) return;
    // The rest as the sequential loader gives them, in list order, so the first failure is the run's.
    RecordInput input;
    ConstituentTable loaded;
    NodeHarmonics harmonics;
    std::vector<Harmonic> entries;
    for (std::size_t j = *first; j < n; ++j) {
        const ElementChoice& choice = choices[j];
        if (choice.nne == 0) throw UnservedPosition(j);
        const std::int32_t r1 = row_of_slot_[static_cast<std::size_t>(choice.n1)];
        const std::int32_t r2 = row_of_slot_[static_cast<std::size_t>(choice.n2)];
        const std::int32_t r3 = row_of_slot_[static_cast<std::size_t>(choice.n3)];
        if (r1 >= 0 && r2 >= 0 && r3 >= 0) continue;
        const PositionPlan plan = plan_position(*mesh_, choice, x[j], y[j]);
        load_node_harmonics(input, tdb_, plan.order.nn, plan.order.no, loaded, harmonics);
        entries.assign(static_cast<std::size_t>(std::max(loaded.nhc, 0)), Harmonic{});
        interpolate_position(loaded.nhc, harmonics, plan.weights, entries.data());
        std::fill_n(out + j * nhc, nhc, Harmonic{});
        std::copy_n(entries.begin(), std::min(entries.size(), nhc), out + j * nhc);
    }
}

}  // namespace tides
