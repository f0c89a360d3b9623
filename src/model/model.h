// A model opened once, for callers that hold arrays of positions (the Python module): the mesh,
// the fast design's locator and the phasors of every node that an element names, from one pass
// over the database. `constants` gives, for any number of positions, the element choice and the
// harmonics of every constituent that a run of the tool gives the same positions, bit for bit:
// the same locator, weights and node order (driver/positions.h), the same phasors and
// interpolation (harmonics/interpolate.h). A position whose three blocks the one pass could not
// keep is loaded by the sequential loader, which reads the database again, as a run does; such
// positions go one after the other, after the others, in list order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/designs.h"
#include "harmonics/interpolate.h"
#include "input/constituent_database.h"
#include "input/harmonic.h"
#include "input/mesh.h"
#include "locate/element_locator.h"

namespace tides {

// A position that no element can serve: every proximity index overflowed.
struct UnservedPosition : std::runtime_error {
    explicit UnservedPosition(std::size_t at) : std::runtime_error("unserved position"), at(at) {}
    std::size_t at;  // from 0
};

class Model {
public:
    // Reads the mesh and the database header (a FileFailure carries the diagnostic line of a bad
    // file), then the node blocks once, on up to `threads` threads.
    Model(std::string grd, std::string tdb, int threads);
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    const std::string& grd() const { return grd_; }
    const std::string& tdb() const { return tdb_; }
    const Mesh& mesh() const { return *mesh_; }
    const ConstituentTable& constituents() const { return header_; }
    std::int32_t nhc() const { return header_.nhc < 0 ? 0 : header_.nhc; }

    // Positions j = 0 .. n - 1 at (x[j], y[j]): choices[j] and out[j nhc + k - 1] for
    // constituent k. Throws UnservedPosition, NodeError or FileFailure for the first position in
    // list order that fails as a run would. Safe from several threads at once.
    void constants(const float* x, const float* y, std::size_t n, ElementChoice* choices, Harmonic* out,
                   int threads) const;

private:
    std::string grd_;
    std::string tdb_;
    std::unique_ptr<Mesh> mesh_;  // the locator's index refers to it
    std::unique_ptr<FastDesign::Locator> locator_;
    ConstituentTable header_;
    std::vector<std::int32_t> row_of_slot_;  // by node slot: row of its phasors, -1 when not kept
    std::vector<HarmonicPhasors> phasors_;   // by row, then constituent
};

}  // namespace tides
