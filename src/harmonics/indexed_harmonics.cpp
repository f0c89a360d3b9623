// The rows of every position are found in parallel and the irregular ones replayed in list
// order, before the first position's turn; a position's entries cost one weighted sum per
// quantity.
#include "harmonics/indexed_harmonics.h"

#include <algorithm>
#include <atomic>
#include <numeric>
#include <utility>

#include "harmonics/phasor_rows.h"
#include "harmonics/triple_replay.h"
#include "parallel/parallel_for.h"

namespace tides {

namespace {
constexpr std::size_t chunk = 4096;
}  // namespace

IndexedHarmonics::IndexedHarmonics(const Mesh& mesh, const std::vector<std::int32_t>& elements, int threads)
    : slots_(elements.size()), weights_(elements.size()) {
    if (elements.empty()) return;
    // Marked by slot on the pool (a mark is only ever set to 1) and listed in slot order, which
    // is the order of the node numbers: each run of slots counts its marks, then writes its node
    // numbers from its place in the list.
    std::vector<char> marked(mesh.x.size(), 0);
    parallel_for((elements.size() + chunk - 1) / chunk, threads, [&](std::size_t c) {
        for (std::size_t at = c * chunk; at < std::min(elements.size(), (c + 1) * chunk); ++at) {
            const std::int32_t nne = elements[at];
            if (nne == 0) continue;
            for (std::int32_t slot : {mesh.nm1[nne], mesh.nm2[nne], mesh.nm3[nne]})
                std::atomic_ref<char>(marked[static_cast<std::size_t>(slot)]).store(1, std::memory_order_relaxed);
        }
    });
    const std::size_t runs = (marked.size() + chunk - 1) / chunk;
    const auto run_slots = [&](std::size_t r) {
        return std::pair{std::max<std::size_t>(1, r * chunk), std::min(marked.size(), (r + 1) * chunk)};
    };
    std::vector<std::size_t> run_start(runs + 1, 0);
    parallel_for(runs, threads, [&](std::size_t r) {
        const auto [begin, end] = run_slots(r);
        run_start[r + 1] = static_cast<std::size_t>(std::count(marked.begin() + static_cast<std::ptrdiff_t>(begin),
                                                               marked.begin() + static_cast<std::ptrdiff_t>(end), 1));
    });
    std::partial_sum(run_start.begin(), run_start.end(), run_start.begin());
    std::vector<std::int32_t> needed(run_start.back());
    parallel_for(runs, threads, [&](std::size_t r) {
        const auto [begin, end] = run_slots(r);
        std::size_t out = run_start[r];
        for (std::size_t slot = begin; slot < end; ++slot) {
            if (marked[slot] != 0) needed[out++] = mesh.node_number(static_cast<std::int32_t>(slot));
        }
    });
    index_ = index_phasors(tdb_name, std::move(needed), threads);
    parallel_for((elements.size() + chunk - 1) / chunk, threads, [&](std::size_t c) {
        for (std::size_t at = c * chunk; at < std::min(elements.size(), (c + 1) * chunk); ++at) {
            const std::int32_t nne = elements[at];
            if (nne == 0) continue;
            Slots slots{index_.row(mesh.node_number(mesh.nm1[nne])), index_.row(mesh.node_number(mesh.nm2[nne])),
                        index_.row(mesh.node_number(mesh.nm3[nne]))};
            if (slots.s1 >= 0 && slots.s2 >= 0 && slots.s3 >= 0) slots_[at] = slots;
        }
    });
    replay_irregular(mesh, elements);
}

void IndexedHarmonics::replay_irregular(const Mesh& mesh, const std::vector<std::int32_t>& elements) {
    TripleReplay replay(index_, tdb_name, index_.rows);
    for (std::size_t at = 0; at < elements.size(); ++at) {
        const std::int32_t nne = elements[at];
        if (nne == 0 || slots_[at].s1 >= 0) continue;
        ElementChoice choice;  // its element and nodes are all that the replay takes
        choice.nne = nne;
        choice.n1 = mesh.nm1[nne];
        choice.n2 = mesh.nm2[nne];
        choice.n3 = mesh.nm3[nne];
        try {
            const std::array<std::int32_t, 3> rows = replay.rows_by_slot(mesh, choice);
            slots_[at] = {rows[0], rows[1], rows[2]};
        } catch (...) {
            failing_position_ = static_cast<std::int32_t>(at + 1);
            failure_ = std::current_exception();
            return;
        }
    }
}

void IndexedHarmonics::load(std::int32_t i, const NodeOrder&, const Weights& w) {
    if (i == failing_position_) std::rethrow_exception(failure_);
    weights_[static_cast<std::size_t>(i - 1)] = w;
}

void IndexedHarmonics::rows(std::int32_t first, std::int32_t count, Harmonic* out) const {
    const std::size_t from = static_cast<std::size_t>(first - 1);
    combine_positions(
        static_cast<std::size_t>(std::max(count, 0)), index_.nhc,
        [&](std::size_t j) {
            const Slots& s = slots_[from + j];
            return SlotPhasors{phasors_of(index_.rows, s.s1), phasors_of(index_.rows, s.s2),
                               phasors_of(index_.rows, s.s3)};
        },
        [&](std::size_t j) -> const Weights& { return weights_[from + j]; }, out);
}

void IndexedHarmonics::constituent_rows(std::int32_t k, std::int32_t first, std::int32_t count, Harmonic* out) const {
    // One constituent of three rows anywhere in the table: fetched a few positions ahead, so
    // that the misses overlap the arithmetic, and combined a batch of positions at a time.
    // (Written out in the loop: GCC 12 drops a prefetch made inside a lambda.)
    constexpr std::int32_t ahead = 32;
    constexpr std::int32_t batch = 32;
    const std::size_t kk = static_cast<std::size_t>(k - 1);
    const Slots* slots = slots_.data() + (first - 1);
    const Weights* weights = weights_.data() + (first - 1);
    PhasorTriple triples[batch];
    for (std::int32_t from = 0; from < count; from += batch) {
        const std::int32_t n = std::min(batch, count - from);
        for (std::int32_t j = from; j < from + n; ++j) {
            if (j + ahead < count) {
                const Slots& next = slots[j + ahead];
                for (const std::int32_t row : {next.s1, next.s2, next.s3}) {
                    // Both ends: a third of the phasors cross a line.
                    const char* bytes = reinterpret_cast<const char*>(phasors_of(index_.rows, row) + kk);
                    __builtin_prefetch(bytes);
                    __builtin_prefetch(bytes + sizeof(HarmonicPhasors) - 1);
                }
            }
            const Slots& s = slots[j];
            triples[j - from] = {phasors_of(index_.rows, s.s1) + kk, phasors_of(index_.rows, s.s2) + kk,
                                 phasors_of(index_.rows, s.s3) + kk, weights + j};
        }
        interpolate_many(triples, static_cast<std::size_t>(n), out + from);
    }
}

}  // namespace tides
