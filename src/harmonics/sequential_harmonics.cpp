// One load and one interpolation per position, in one thread.
#include "harmonics/sequential_harmonics.h"

namespace tides {

// Neither the mesh nor the thread count is used; the number of elements alone sizes the result
// table.
SequentialHarmonics::SequentialHarmonics(const Mesh&, const std::vector<std::int32_t>& elements, int)
    : results_(static_cast<std::int32_t>(elements.size())) {}

void SequentialHarmonics::load(std::int32_t i, const NodeOrder& order, const Weights& w) {
    load_node_harmonics(tdb_, tdb_name, order.nn, order.no, constituents_, harmonics_);
    const std::int32_t nhc = constituents_.nhc;
    // With no constituents nothing is stored for this position, and its entries read back as
    // zeros.
    if (nhc < 1) return;
    loaded_.resize(static_cast<std::size_t>(nhc));
    interpolate_position(nhc, harmonics_, w, loaded_.data());
    // The table counts constituents from 1 while loaded_ counts from 0, hence k - 1.
    for (std::int32_t k = 1; k <= nhc; ++k) results_.at(k, i) = loaded_[static_cast<std::size_t>(k - 1)];
}

// Constituents vary fastest: with nhc 2 and first 5, out receives (k 1, position 5), (2, 5), (1,
// 6), (2, 6).
void SequentialHarmonics::rows(std::int32_t first, std::int32_t count, Harmonic* out) const {
    const std::int32_t nhc = constituents_.nhc;
    for (std::int32_t j = 0; j < count; ++j) {
        for (std::int32_t k = 1; k <= nhc; ++k) *out++ = results_.get(k, first + j);
    }
}

}  // namespace tides

namespace tides {

void SequentialHarmonics::constituent_rows(std::int32_t k, std::int32_t first, std::int32_t count,
                                           Harmonic* out) const {
    for (std::int32_t j = 0; j < count; ++j) out[j] = results_.get(k, first + j);
}

}  // namespace tides
