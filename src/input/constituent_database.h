// The constituent database coastdata.tdb: a free-form count nhc, nhc fixed-column constituent
// lines (E21.10, F11.7, F13.8, 2X, A10: frequency, nodal factor, equilibrium argument, name), a
// free-form node count, then one block of exactly three records per node 1, 2, 3, ...: the node
// number with elevation amplitude/phase pairs, east velocity pairs, north velocity pairs. This
// is the reference loader: for every position it reads the file from its start, passes over the
// blocks before each of the three nodes without looking at them and loads the three blocks into
// the element slots the nodes came from. A loaded block that carries another node number is the
// node error.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "locate/node_order.h"
#include "records/record_input.h"
#include "records/text_output.h"

namespace tides {

inline constexpr float pi = 3.1415927f;

struct ConstituentTable {
    std::int32_t nhc = 0;
    std::vector<float> freq{0.0f};  // by constituent number; entry 0 unused
    std::vector<float> nfact{0.0f};
    std::vector<float> eqarg{0.0f};
    std::vector<std::string> name{std::string()};
    std::int32_t npp = 0;
    std::int32_t node = 0;  // node number at the head of the last block loaded
};

// Harmonics of one element slot, by constituent number (entry 0 unused); phases in radians
// once loaded.
struct SlotHarmonics {
    std::vector<float> eamp, epha, uamp, upha, vamp, vpha;
};

struct NodeHarmonics {
    std::array<SlotHarmonics, 3> slots;
    SlotHarmonics& slot(int s) { return slots[static_cast<std::size_t>(s - 1)]; }
    const SlotHarmonics& slot(int s) const { return slots[static_cast<std::size_t>(s - 1)]; }
};

// Raised after the two node error lines are on the console.
struct NodeError : std::runtime_error {
    NodeError() : std::runtime_error("node error") {}
};

// Opens `tdb_name` anew (reusing `tdb`'s buffer), loads the header and the three nodes of
// `order`, converts their phases to radians and closes the file.
void load_node_harmonics(RecordInput& tdb, const std::string& tdb_name, const NodeOrder& order,
                         ConstituentTable& constituents, NodeHarmonics& harmonics, TextOutput& console);

// Degrees to radians as the database reader does it: the product first, then the quotient.
inline float degrees_to_radians(float degrees) { return (pi * degrees) / 180.0f; }

}  // namespace tides
