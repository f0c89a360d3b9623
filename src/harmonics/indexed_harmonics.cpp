// The rows of every position are found in parallel and the irregular ones replayed in list
// order, before the first position's turn; a position's entries cost one weighted sum per
// quantity.
#include "harmonics/indexed_harmonics.h"

#include <algorithm>

#include "harmonics/phasor_rows.h"
#include "harmonics/triple_replay.h"
#include "parallel/parallel_for.h"

namespace tides {

namespace {
constexpr std::size_t chunk = 4096;
}  // namespace

IndexedHarmonics::IndexedHarmonics(const Mesh& mesh, const std::vector<ElementChoice>& choices, int threads)
    : slots_(choices.size()), weights_(choices.size()) {
    if (choices.empty()) return;
    // Marked by slot and listed in slot order, which is the order of the node numbers.
    std::vector<char> marked(mesh.x.size(), 0);
    for (const ElementChoice& choice : choices) {
        if (choice.nne == 0) continue;
        for (std::int32_t slot : {choice.n1, choice.n2, choice.n3}) marked[static_cast<std::size_t>(slot)] = 1;
    }
    std::vector<std::int32_t> needed;
    for (std::size_t slot = 1; slot < marked.size(); ++slot) {
        if (marked[slot] != 0) needed.push_back(mesh.node_number(static_cast<std::int32_t>(slot)));
    }
    index_ = index_phasors(tdb_name, std::move(needed), threads);
    parallel_for((choices.size() + chunk - 1) / chunk, threads, [&](std::size_t c) {
        for (std::size_t at = c * chunk; at < std::min(choices.size(), (c + 1) * chunk); ++at) {
            const ElementChoice& choice = choices[at];
            if (choice.nne == 0) continue;
            Slots slots{index_.row(mesh.node_number(choice.n1)), index_.row(mesh.node_number(choice.n2)),
                        index_.row(mesh.node_number(choice.n3))};
            if (slots.s1 >= 0 && slots.s2 >= 0 && slots.s3 >= 0) slots_[at] = slots;
        }
    });
    replay_irregular(mesh, choices);
}

void IndexedHarmonics::replay_irregular(const Mesh& mesh, const std::vector<ElementChoice>& choices) {
    TripleReplay replay(index_, tdb_name, index_.rows);
    for (std::size_t at = 0; at < choices.size(); ++at) {
        const ElementChoice& choice = choices[at];
        if (choice.nne == 0 || slots_[at].s1 >= 0) continue;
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
            return SlotPhasors{phasors_of(index_.rows, s.s1), phasors_of(index_.rows, s.s2), phasors_of(index_.rows, s.s3)};
        },
        [&](std::size_t j) -> const Weights& { return weights_[from + j]; }, out);
}

}  // namespace tides
