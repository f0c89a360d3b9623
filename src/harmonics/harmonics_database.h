// The database side of a design, the one seam between the run and the two ways of reading
// coastdata.tdb: at every position's turn, in list order, `load` reads what that position needs
// (or fails as the sequential loader fails: an input failure, the node error); once a position
// is loaded, `rows` gives the interpolated harmonics of a range of positions, `constituent_rows`
// those of one constituent (the tables of tides.out are written a constituent at a time), and
// `constituents` the table of the last load. A caller that wants the results as numbers, not as
// tides.out lines, takes them from `rows`. The sequential database (sequential_harmonics.h) reads the
// file from its start for every position; the indexed one (indexed_harmonics.h) reads it once.
// Both give the same bits.
#pragma once

#include <cstdint>

#include "input/constituent_database.h"
#include "input/harmonic.h"
#include "locate/node_order.h"

namespace tides {

inline const char* const tdb_name = "coastdata.tdb";

class HarmonicsDatabase {
public:
    virtual ~HarmonicsDatabase() = default;

    // Position i (from 1), its node order (node numbers ascending, with their slots) and its
    // weights.
    virtual void load(std::int32_t i, const NodeOrder& order, const Weights& w) = 0;
    virtual const ConstituentTable& constituents() const = 0;
    // Fills out[j nhc + k - 1] with constituent k (1 .. nhc of the last load) at position
    // first + j, for j = 0 .. count - 1; safe from several threads at once.
    virtual void rows(std::int32_t first, std::int32_t count, Harmonic* out) const = 0;
    // Fills out[j] with constituent k (1 .. nhc) at position first + j, for j = 0 .. count - 1,
    // the same bits as rows gives; safe from several threads at once.
    virtual void constituent_rows(std::int32_t k, std::int32_t first, std::int32_t count, Harmonic* out) const = 0;
};

}  // namespace tides
