// The kept rows' phasors are computed in parallel, and the rows of every position found, before
// the first position's turn; a position's entries cost one weighted sum per quantity.
#include "harmonics/indexed_harmonics.h"

#include <algorithm>

#include "parallel/parallel_for.h"

namespace tides {

IndexedHarmonics::IndexedHarmonics(const Mesh& mesh, const std::vector<std::int32_t>& elements, int threads)
    : slots_(elements.size()), weights_(elements.size()) {
    if (elements.empty()) return;
    // Marked by slot and listed in slot order, which is the order of the node numbers.
    std::vector<char> marked(mesh.x.size(), 0);
    for (const std::int32_t nne : elements) {
        if (nne == 0) continue;
        for (std::int32_t slot : {mesh.nm1[nne], mesh.nm2[nne], mesh.nm3[nne]}) marked[static_cast<std::size_t>(slot)] = 1;
    }
    std::vector<std::int32_t> needed;
    for (std::size_t slot = 1; slot < marked.size(); ++slot) {
        if (marked[slot] != 0) needed.push_back(mesh.node_number(static_cast<std::int32_t>(slot)));
    }
    index_ = index_database(tdb_name, std::move(needed), threads);
    constexpr std::size_t chunk = 4096;
    const std::size_t rows = index_.nodes.size();
    const std::size_t nhc = static_cast<std::size_t>(index_.nhc);
    if (index_.values != nullptr) {
        // Not cleared: every kept row is written below, and no other is read.
        phasors_.reset(new HarmonicPhasors[rows * nhc]);
        parallel_for((rows + chunk - 1) / chunk, threads, [&](std::size_t c) {
            for (std::size_t r = c * chunk; r < std::min(rows, (c + 1) * chunk); ++r) {
                if (index_.kept[r] == 0) continue;
                for (std::size_t k = 0; k < nhc; ++k) {
                    phasors_[k * rows + r] =
                        node_phasors(index_.harmonic(static_cast<std::int32_t>(k), static_cast<std::int32_t>(r)));
                }
            }
        });
        index_.values.reset();
    }
    parallel_for((elements.size() + chunk - 1) / chunk, threads, [&](std::size_t c) {
        for (std::size_t at = c * chunk; at < std::min(elements.size(), (c + 1) * chunk); ++at) {
            const std::int32_t nne = elements[at];
            if (nne == 0) continue;
            Slots slots{index_.row(mesh.node_number(mesh.nm1[nne])), index_.row(mesh.node_number(mesh.nm2[nne])),
                        index_.row(mesh.node_number(mesh.nm3[nne]))};
            if (slots.s1 >= 0 && slots.s2 >= 0 && slots.s3 >= 0) slots_[at] = slots;
        }
    });
}

void IndexedHarmonics::load(std::int32_t i, const NodeOrder& order, const Weights& w) {
    const std::size_t at = static_cast<std::size_t>(i - 1);
    weights_[at] = w;
    if (slots_[at].s1 >= 0) {  // all three blocks kept
        last_ = &index_.constituents;
        return;
    }
    load_node_harmonics(tdb_, tdb_name, order.nn, order.no, sequential_constituents_, harmonics_);
    last_ = &sequential_constituents_;
    std::vector<Harmonic>& entries = loaded_sequentially_[i];
    entries.resize(static_cast<std::size_t>(std::max(sequential_constituents_.nhc, 0)));
    interpolate_position(sequential_constituents_.nhc, harmonics_, w, entries.data());
}

void IndexedHarmonics::rows(std::int32_t first, std::int32_t count, Harmonic* out) const {
    const std::int32_t nhc = last_->nhc;
    // The nodes of a position lie anywhere in the table: the next position's are fetched while
    // this one's are combined.
    auto fetch = [&](std::int32_t j) {
        const Slots& s = slots_[static_cast<std::size_t>(first + j - 1)];
        if (s.s1 < 0) return;
        for (std::int32_t r : {s.s1, s.s2, s.s3}) __builtin_prefetch(&phasor(0, r));
    };
    if (count > 0) fetch(0);
    for (std::int32_t j = 0; j < count; ++j) {
        if (j + 1 < count) fetch(j + 1);
        const std::size_t at = static_cast<std::size_t>(first + j - 1);
        const Slots& s = slots_[at];
        if (s.s1 >= 0) {
            for (std::size_t k = 0; k < static_cast<std::size_t>(nhc); ++k) {
                *out++ = interpolate(phasor(k, s.s1), phasor(k, s.s2), phasor(k, s.s3), weights_[at]);
            }
        } else {
            const std::vector<Harmonic>& entries = loaded_sequentially_.at(first + j);
            for (std::int32_t k = 0; k < nhc; ++k) *out++ = entries[static_cast<std::size_t>(k)];
        }
    }
}

void IndexedHarmonics::constituent_rows(std::int32_t k, std::int32_t first, std::int32_t count,
                                        Harmonic* out) const {
    // One constituent of three rows anywhere in the table: fetched a few positions ahead, so
    // that the misses overlap the arithmetic. (Written out in the loop: GCC 12 drops a prefetch
    // made inside a lambda.)
    constexpr std::int32_t ahead = 8;
    const std::size_t kk = static_cast<std::size_t>(k - 1);
    const Slots* slots = slots_.data() + (first - 1);
    for (std::int32_t j = 0; j < count; ++j) {
        if (j + ahead < count && slots[j + ahead].s1 >= 0) {
            const Slots& next = slots[j + ahead];
            __builtin_prefetch(&phasor(kk, next.s1));
            __builtin_prefetch(&phasor(kk, next.s2));
            __builtin_prefetch(&phasor(kk, next.s3));
        }
        const std::size_t at = static_cast<std::size_t>(first + j - 1);
        const Slots& s = slots[j];
        if (s.s1 >= 0) {
            out[j] = interpolate(phasor(kk, s.s1), phasor(kk, s.s2), phasor(kk, s.s3), weights_[at]);
        } else {
            out[j] = loaded_sequentially_.at(first + j)[kk];
        }
    }
}

}  // namespace tides
