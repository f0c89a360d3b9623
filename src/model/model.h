// A model opened once, for callers that hold arrays of positions (the Python module): the mesh,
// the fast design's locator and the database index of every node that an element names, its
// rows turned into phasors (harmonics/phasor_rows.h), from one pass over the database.
// `constants` gives, for any number of positions, the element choice and the harmonics of every
// constituent that a run of the tool gives the same positions, bit for bit: the same locator,
// the same plan of weights and node order (pipeline/positions.h), the same rows, combined by the
// function the run combines them with. A position whose three blocks the pass did not all keep
// is served as the run serves it (harmonics/triple_replay.h): its triple is replayed, in list
// order, the first time a call needs it and kept for later calls (the database is opened again
// by its name for that), and the first failure in list order is the one raised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "harmonics/phasor_rows.h"
#include "harmonics/triple_replay.h"
#include "input/constituent_database.h"
#include "input/harmonic.h"
#include "input/harmonic_rows.h"
#include "input/indexed_database.h"
#include "input/mesh.h"
#include "locate/element_locator.h"
#include "pipeline/designs.h"

namespace tides {

// A position that no element can serve: every proximity index overflowed.
struct UnservedPosition : std::runtime_error {
    explicit UnservedPosition(std::size_t at) : std::runtime_error("unserved position"), at(at) {}
    std::size_t at;  // from 0
};

// A call to `constants` that its caller stopped.
struct ConstantsStopped {};

class Model {
public:
    // Reads the mesh and the database (a FileFailure carries the diagnostic line of a bad file
    // or of a database header that does not read), on up to `threads` threads.
    Model(std::string grd, std::string tdb, int threads);
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    const std::string& grd() const { return grd_; }
    const std::string& tdb() const { return tdb_; }
    const Mesh& mesh() const { return *mesh_; }
    const ConstituentTable& constituents() const { return index_.constituents; }
    std::int32_t nhc() const { return index_.nhc; }

    // Positions j = 0 .. n - 1 at (x[j], y[j]): choices[j] and out[j nhc + k - 1] for
    // constituent k, a slice of positions at a time. Throws UnservedPosition, NodeError or
    // FileFailure for the first position in list order that fails as a run would. `stop`, when
    // given, is asked before every slice on the calling thread; true ends the call with
    // ConstantsStopped. Safe from several threads at once.
    void constants(const float* x, const float* y, std::size_t n, ElementChoice* choices, Harmonic* out, int threads,
                   const std::function<bool()>& stop = {}) const;
    static constexpr std::size_t slice = std::size_t{1} << 18;  // positions

private:
    SlotPhasors replayed_phasors(const ElementChoice& choice) const;

    std::string grd_;
    std::string tdb_;
    std::unique_ptr<Mesh> mesh_;  // the locator's index refers to it
    std::unique_ptr<FastDesign::Locator> locator_;
    DatabaseIndex index_;
    mutable std::mutex replay_mutex_;  // over the two below
    mutable HarmonicRows replayed_;    // rows of replayed triples; a row never moves
    mutable std::optional<TripleReplay> replay_;
};

}  // namespace tides
