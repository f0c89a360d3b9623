// The ellipses of a batch, constituent by constituent, from its east (quantity 1) and north
// (quantity 2) velocity harmonics.
#include "tidy/position_facts.h"

namespace tides {

void complete_ellipses(TidyBatch& batch) {
    batch.ellipses.resize(batch.harmonics.size());
    for (std::size_t k = 0; k < batch.harmonics.size(); ++k) {
        const Harmonic& h = batch.harmonics[k];
        batch.ellipses[k] = current_ellipse(h.quantities[1], h.quantities[2]);
    }
}

}  // namespace tides
