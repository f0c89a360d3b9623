// The two designs of the run, the seam of the driver: each is a locator (locate a position,
// filling its ElementChoice) and a database (load a position's harmonics at its turn, then give
// the entries of all constituents for a range of positions to the tables). The reference design
// scans every element and reads the database from its start for every position; the fast one
// searches the element index and reads the database once, leaving to the sequential loader any
// position whose blocks it did not keep. Both give the same bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "harmonics/interpolate.h"
#include "harmonics/node_phasors.h"
#include "harmonics/result_table.h"
#include "input/constituent_database.h"
#include "input/indexed_database.h"
#include "input/mesh.h"
#include "locate/element_index.h"
#include "locate/element_locator.h"
#include "locate/node_order.h"
#include "parallel/parallel_for.h"
#include "records/record_input.h"

namespace tides {

inline const char* const tdb_name = "coastdata.tdb";

// The reference design: a scan of every element, and the database read from its start for every
// position, interpolated at once into the result table.
struct ReferenceDesign {
    static int threads() { return 1; }
    static int reading_threads() { return 0; }  // record by record

    struct Locator {
        explicit Locator(const Mesh& mesh) : mesh(mesh) {}
        bool locate(float xo, float yo, ElementChoice& choice) const { return locate_by_scan(mesh, xo, yo, choice); }
        const Mesh& mesh;
    };

    class Database {
    public:
        Database(const Mesh&, const std::vector<ElementChoice>& choices, int)
            : results_(static_cast<std::int32_t>(choices.size())) {}

        void load(std::int32_t i, const ElementChoice&, const NodeOrder& order, const Weights& w) {
            load_node_harmonics(tdb_, tdb_name, order.nn, order.no, constituents_, harmonics_);
            interpolate_position(i, constituents_.nhc, harmonics_, w, results_);
        }
        const ConstituentTable& constituents() const { return constituents_; }
        void rows(std::int32_t first, std::int32_t count, ResultEntry* out) const {
            const std::int32_t nhc = constituents_.nhc;
            for (std::int32_t j = 0; j < count; ++j) {
                for (std::int32_t k = 1; k <= nhc; ++k) *out++ = results_.get(k, first + j);
            }
        }

    private:
        RecordInput tdb_;
        ConstituentTable constituents_;
        NodeHarmonics harmonics_;
        ResultTable results_;
    };
};

// The fast design: a spatial index over the elements (the same choice as the scan, certified by
// lower bounds on the index), and the database read once; a position whose blocks the indexed
// reader did not keep is loaded by the sequential loader at its turn.
struct FastDesign {
    static int threads() { return usable_cores(); }
    static int reading_threads() { return threads(); }

    struct Locator {
        explicit Locator(const Mesh& mesh) : index(build_element_index(mesh)) {}
        bool locate(float xo, float yo, ElementChoice& choice) const { return locate_by_index(index, xo, yo, choice); }
        ElementIndex index;
    };

    class Database {
    public:
        Database(const Mesh& mesh, const std::vector<ElementChoice>& choices, int threads)
            : slots_(choices.size()), weights_(choices.size()) {
            if (choices.empty()) return;  // a run without positions never opens the database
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
            index_ = index_database(tdb_name, std::move(needed), threads);
            constexpr std::size_t chunk = 4096;
            const std::size_t rows = index_.nodes.size();
            parallel_for((rows + chunk - 1) / chunk, threads, [&](std::size_t c) {
                for (std::size_t r = c * chunk; r < std::min(rows, (c + 1) * chunk); ++r) {
                    if (index_.kept[r] != 0) {
                        rows_to_phasors(index_.pairs(0, static_cast<std::int32_t>(r)),
                                        3 * static_cast<std::size_t>(index_.nhc));
                    }
                }
            });
            parallel_for((choices.size() + chunk - 1) / chunk, threads, [&](std::size_t c) {
                for (std::size_t at = c * chunk; at < std::min(choices.size(), (c + 1) * chunk); ++at) {
                    const ElementChoice& choice = choices[at];
                    if (choice.nne == 0) continue;
                    Slots slots{index_.row(mesh.node_number(choice.n1)), index_.row(mesh.node_number(choice.n2)),
                                index_.row(mesh.node_number(choice.n3))};
                    if (slots.s1 >= 0 && slots.s2 >= 0 && slots.s3 >= 0) slots_[at] = slots;
                }
            });
        }

        void load(std::int32_t i, const ElementChoice&, const NodeOrder& order, const Weights& w) {
            const std::size_t at = static_cast<std::size_t>(i - 1);
            weights_[at] = w;
            if (slots_[at].s1 >= 0) {  // all three blocks kept
                last_ = &index_.constituents;
                return;
            }
            load_node_harmonics(tdb_, tdb_name, order.nn, order.no, sequential_constituents_, harmonics_);
            last_ = &sequential_constituents_;
            ResultTable one(1);
            interpolate_position(1, sequential_constituents_.nhc, harmonics_, w, one);
            std::vector<ResultEntry>& entries = loaded_sequentially_[i];
            for (std::int32_t k = 1; k <= sequential_constituents_.nhc; ++k) entries.push_back(one.get(k, 1));
        }
        const ConstituentTable& constituents() const { return *last_; }
        void rows(std::int32_t first, std::int32_t count, ResultEntry* out) const {
            const std::int32_t nhc = last_->nhc;
            // The nodes of a position lie anywhere in the table: the next position's are fetched
            // while this one's are combined.
            auto fetch = [&](std::int32_t j) {
                const Slots& s = slots_[static_cast<std::size_t>(first + j - 1)];
                if (s.s1 < 0) return;
                for (std::int32_t r : {s.s1, s.s2, s.s3}) __builtin_prefetch(index_.pairs(0, r));
            };
            if (count > 0) fetch(0);
            for (std::int32_t j = 0; j < count; ++j) {
                if (j + 1 < count) fetch(j + 1);
                const std::size_t at = static_cast<std::size_t>(first + j - 1);
                const Slots& s = slots_[at];
                for (std::int32_t k = 1; k <= nhc; ++k) {
                    if (s.s1 >= 0) {
                        *out++ = interpolate_entry(index_.pairs(k - 1, s.s1), index_.pairs(k - 1, s.s2),
                                                   index_.pairs(k - 1, s.s3), weights_[at]);
                    } else {
                        *out++ = loaded_sequentially_.at(first + j)[static_cast<std::size_t>(k - 1)];
                    }
                }
            }
        }

    private:
        struct Slots {
            std::int32_t s1 = -1;  // rows of the nodes of element slots 1, 2, 3; -1 when loaded sequentially
            std::int32_t s2 = -1;
            std::int32_t s3 = -1;
        };
        DatabaseIndex index_;
        std::vector<Slots> slots_;
        std::vector<Weights> weights_;
        const ConstituentTable* last_ = &sequential_constituents_;
        RecordInput tdb_;
        ConstituentTable sequential_constituents_;
        NodeHarmonics harmonics_;
        std::unordered_map<std::int32_t, std::vector<ResultEntry>> loaded_sequentially_;
    };
};

}  // namespace tides
