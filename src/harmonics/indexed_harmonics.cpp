// The rows of every position are found in parallel, the irregular ones replayed in list order,
// and every row in use turned into phasors in parallel, before the first position's turn; a
// position's entries cost one weighted sum per quantity. A row's nhc harmonics become its nhc
// phasors in the same memory (both six floats), so no second table is made.
#include "harmonics/indexed_harmonics.h"

#include <algorithm>
#include <array>
#include <map>
#include <new>

#include "parallel/parallel_for.h"
#include "records/file_failure.h"

namespace tides {

static_assert(sizeof(HarmonicPhasors) == sizeof(Harmonic) && alignof(HarmonicPhasors) == alignof(Harmonic));

namespace {
constexpr std::size_t chunk = 4096;
}  // namespace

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

    const std::int32_t row_count = index_.rows.size();
    const std::size_t nhc = static_cast<std::size_t>(index_.nhc);
    std::vector<char> in_use(static_cast<std::size_t>(row_count), 0);
    for (const Slots& s : slots_) {
        if (s.s1 < 0) continue;
        for (std::int32_t r : {s.s1, s.s2, s.s3}) in_use[static_cast<std::size_t>(r)] = 1;
    }
    parallel_for((static_cast<std::size_t>(row_count) + chunk - 1) / chunk, threads, [&](std::size_t c) {
        for (std::size_t r = c * chunk; r < std::min(in_use.size(), (c + 1) * chunk); ++r) {
            if (in_use[r] == 0) continue;
            Harmonic* row = index_.rows.row(static_cast<std::int32_t>(r));
            for (std::size_t k = 0; k < nhc; ++k) {
                const HarmonicPhasors phasors = node_phasors(row[k]);
                new (static_cast<void*>(row + k)) HarmonicPhasors(phasors);
            }
        }
    });
}

// A triple's replay depends on its node numbers alone (which slot a node fills only says where
// its values go), so positions in one element share it.
void IndexedHarmonics::replay_irregular(const Mesh& mesh, const std::vector<std::int32_t>& elements) {
    std::map<std::array<std::int32_t, 3>, std::array<std::int32_t, 3>> replayed;  // nn -> rows of nn
    RecordInput tdb;
    NodeHarmonics harmonics;
    for (std::size_t at = 0; at < elements.size(); ++at) {
        const std::int32_t nne = elements[at];
        if (nne == 0 || slots_[at].s1 >= 0) continue;
        ElementChoice choice;  // its nodes are all that the node order takes
        choice.n1 = mesh.nm1[nne];
        choice.n2 = mesh.nm2[nne];
        choice.n3 = mesh.nm3[nne];
        NodeOrder order = order_nodes(choice);
        for (std::int32_t& node : order.nn) node = mesh.node_number(node);
        const std::array<std::int32_t, 3> nn = {order.nn[0], order.nn[1], order.nn[2]};
        auto found = replayed.find(nn);
        if (found == replayed.end()) {
            try {
                if (!index_.usable) {
                    // The header did not read: the sequential loader fails as the index did.
                    ConstituentTable constituents;
                    load_node_harmonics(tdb, tdb_name, order.nn, order.no, constituents, harmonics);
                    fail_file(tdb_name, 0, "changed while it was read");
                }
                const std::int32_t no[3] = {1, 2, 3};
                replay_node_harmonics(index_, tdb_name, order.nn, no, tdb, harmonics);
            } catch (...) {
                failing_position_ = static_cast<std::int32_t>(at + 1);
                failure_ = std::current_exception();
                return;
            }
            std::array<std::int32_t, 3> rows{};
            for (int ii = 0; ii < 3; ++ii) {
                rows[ii] = index_.rows.add(1);
                std::copy_n(harmonics.slot(ii + 1).begin() + 1, index_.nhc, index_.rows.row(rows[ii]));
            }
            found = replayed.emplace(nn, rows).first;
        }
        std::int32_t by_slot[3];
        for (int ii = 0; ii < 3; ++ii) by_slot[order.no[ii] - 1] = found->second[static_cast<std::size_t>(ii)];
        slots_[at] = {by_slot[0], by_slot[1], by_slot[2]};
    }
}

const HarmonicPhasors* IndexedHarmonics::phasors_of(std::int32_t row) const {
    return std::launder(reinterpret_cast<const HarmonicPhasors*>(index_.rows.row(row)));
}

void IndexedHarmonics::load(std::int32_t i, const NodeOrder&, const Weights& w) {
    if (i == failing_position_) std::rethrow_exception(failure_);
    weights_[static_cast<std::size_t>(i - 1)] = w;
}

void IndexedHarmonics::rows(std::int32_t first, std::int32_t count, Harmonic* out) const {
    // The nodes of a position lie anywhere in the table: the three rows of a position a few
    // ahead are fetched, line by line, while this one's are combined. (Written out in the loop:
    // GCC 12 drops a prefetch made inside a lambda.)
    constexpr std::int32_t ahead = 4;
    constexpr std::size_t line = 64;
    const std::size_t nhc = static_cast<std::size_t>(index_.nhc);
    const std::size_t row_bytes = nhc * sizeof(HarmonicPhasors);
    const Slots* slots = slots_.data() + (first - 1);
    const Weights* weights = weights_.data() + (first - 1);
    for (std::int32_t j = 0; j < count; ++j) {
        if (j + ahead < count) {
            const Slots& next = slots[j + ahead];
            const char* r1 = reinterpret_cast<const char*>(phasors_of(next.s1));
            const char* r2 = reinterpret_cast<const char*>(phasors_of(next.s2));
            const char* r3 = reinterpret_cast<const char*>(phasors_of(next.s3));
            for (std::size_t b = 0; b < row_bytes; b += line) {
                __builtin_prefetch(r1 + b);
                __builtin_prefetch(r2 + b);
                __builtin_prefetch(r3 + b);
            }
        }
        const Slots& s = slots[j];
        const HarmonicPhasors *p1 = phasors_of(s.s1), *p2 = phasors_of(s.s2), *p3 = phasors_of(s.s3);
        for (std::size_t k = 0; k < nhc; ++k) *out++ = interpolate(p1[k], p2[k], p3[k], weights[j]);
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
        if (j + ahead < count) {
            const Slots& next = slots[j + ahead];
            __builtin_prefetch(phasors_of(next.s1) + kk);
            __builtin_prefetch(phasors_of(next.s2) + kk);
            __builtin_prefetch(phasors_of(next.s3) + kk);
        }
        const Slots& s = slots[j];
        out[j] = interpolate(phasors_of(s.s1)[kk], phasors_of(s.s2)[kk], phasors_of(s.s3)[kk],
                             weights_[static_cast<std::size_t>(first + j - 1)]);
    }
}

}  // namespace tides
