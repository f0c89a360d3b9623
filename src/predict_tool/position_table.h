// The constants of a set of positions as tides_predict keeps them, from tides.out or from the
// model, to the sum: for each chosen position its number and coordinates as written, whether it
// drew the outside-the-mesh warning, how far it lies from the mesh, and for each quantity and
// kept constituent the components A cos G and A sin G that the harmonic sum takes
// (predict/harmonic_sum.h).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "input/harmonic.h"
#include "parallel/unset_allocator.h"

namespace tides::predict_tool {

// Left unset on resize: every value of a table is stored before it is read.
using ComponentStore = std::vector<double, UnsetAllocator<double>>;

// One quantity's components: a[i * nhc + k] = A cos G, b likewise A sin G, for chosen
// position i and kept constituent k.
struct QuantityComponents {
    ComponentStore a, b;
    const double* a_of(std::size_t i, std::size_t nhc) const { return a.data() + i * nhc; }
    const double* b_of(std::size_t i, std::size_t nhc) const { return b.data() + i * nhc; }
};

struct PositionTable {
    std::size_t total = 0;              // positions in tides.out
    std::size_t nhc = 0;                // constituents kept
    std::vector<long> numbers;          // chosen positions, ascending, from 1
    std::vector<std::string> lon, lat;  // as written in tides.out, blanks removed
    std::vector<char> outside;          // 1 for a position that drew the warning
    std::vector<float> x, y;            // the coordinates as floats (set with the distances)
    std::vector<double> distance_km;    // from the mesh: 0 inside, NaN when unknown
    std::vector<char> blank;            // 1 for a position whose values are left blank
    // The level of the chart datum the elevations are given above (--datum), per chosen
    // position, NaN where it is unknown; empty: above the mean sea level of the constants.
    std::vector<double> datum_level;
    // By quantity, in the order of input/harmonic.h: elevation, east, north.
    std::array<QuantityComponents, quantity_count> quantities;

    const QuantityComponents& elevation() const { return quantities[0]; }
    // Room for the components of `positions` chosen positions.
    void resize_components(std::size_t positions) {
        for (QuantityComponents& q : quantities) {
            q.a.resize(positions * nhc);
            q.b.resize(positions * nhc);
        }
    }
};

}  // namespace tides::predict_tool
