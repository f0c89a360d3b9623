// The rows of the database index (input/indexed_database.h) as phasors: a row's nhc harmonics
// become its nhc phasors in the same memory (both six floats), so no second table is made, and
// a position's entries then cost one weighted sum per quantity from its three rows. The run's
// indexed database and the model of the Python module both read the database this way and
// combine a position's rows with the same function, so both give the same bits.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "harmonics/interpolate.h"
#include "input/harmonic_rows.h"
#include "input/indexed_database.h"

namespace tides {

// The index of `tdb` for `nodes` (ascending, distinct), read on up to `threads` threads, with
// every kept row turned into phasors.
DatabaseIndex index_phasors(const std::string& tdb, std::vector<std::int32_t> nodes, int threads);

// Turns the harmonics of row r into its phasors, in place.
void turn_into_phasors(HarmonicRows& rows, std::int32_t r);

// The phasors of a row that turn_into_phasors has turned.
inline const HarmonicPhasors* phasors_of(const HarmonicRows& rows, std::int32_t r) {
    return std::launder(reinterpret_cast<const HarmonicPhasors*>(rows.row(r)));
}

// The phasor rows of a position's element slots 1, 2, 3.
using SlotPhasors = std::array<const HarmonicPhasors*, 3>;

// Positions j = 0 .. count - 1 whose slot rows are slots_of(j) and weights weights_of(j): their
// nhc entries each, one position after the other, into out. The rows of a position lie anywhere
// in the table, so the next position's are fetched while this one's are combined.
template <class SlotsOf, class WeightsOf>
void combine_positions(std::size_t count, std::int32_t nhc, SlotsOf slots_of, WeightsOf weights_of, Harmonic* out) {
    // The rows of a position lie anywhere in the table: those of the position a few ahead are
    // fetched, line by line, while this one's are combined.
    constexpr std::size_t ahead = 4;
    constexpr std::size_t line = 64;
    const std::size_t row_bytes = static_cast<std::size_t>(std::max(nhc, 0)) * sizeof(HarmonicPhasors);
    constexpr std::int32_t batch = 32;
    PhasorTriple triples[batch];
    for (std::size_t j = 0; j < count; ++j) {
        if (j + ahead < count) {
            for (const HarmonicPhasors* row : slots_of(j + ahead)) {
                const char* bytes = reinterpret_cast<const char*>(row);
                for (std::size_t b = 0; b < row_bytes; b += line) __builtin_prefetch(bytes + b);
            }
        }
        const SlotPhasors p = slots_of(j);
        const Weights& w = weights_of(j);
        for (std::int32_t k = 0; k < nhc;) {
            const std::int32_t n = std::min(batch, nhc - k);
            for (std::int32_t t = 0; t < n; ++t, ++k) triples[t] = {p[0] + k, p[1] + k, p[2] + k, &w};
            interpolate_many(triples, static_cast<std::size_t>(n), out);
            out += n;
        }
    }
}

}  // namespace tides
