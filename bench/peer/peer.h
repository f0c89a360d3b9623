// The peer: a plain, non-exact program that does the tool's job the way a competent programmer
// would write it without the tool's exactness rules, kept only to compare speed with. It is no
// part of the tool and shares no code with it. It reads tides.in, coastdata.grd and
// coastdata.tdb once each, locates every position with an R-tree of element boxes, interpolates
// node phasors computed once per node, and writes tides.out in the tool's layout,
// approximately (its digits and its choice of element near edges may differ). This header holds
// the values that pass between its steps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace peer {

struct Positions {
    std::vector<float> x, y;
};

struct Mesh {
    std::vector<float> x, y;              // by node number; entry 0 unused
    std::vector<std::int32_t> nodes;      // three node numbers per element, element e at 3 * e
    std::size_t element_count() const { return nodes.size() / 3; }
};

// Phasors of every node: for node n and constituent k, the real and imaginary parts of the
// elevation, the east velocity and the north velocity, six floats from 6 * (n * nhc + k).
struct Harmonics {
    int nhc = 0;
    std::vector<std::string> names;       // ten characters each
    std::vector<float> phasors;
};

// Where a position lies: its element and the weights of the element's three nodes.
struct Placement {
    std::int32_t element = -1;  // none when the mesh has no element
    float weight[3] = {0, 0, 0};
};

[[noreturn]] void fail(const std::string& file, const std::string& what);

std::string read_file(const std::string& name);
Positions read_positions(const std::string& name);
Mesh read_mesh(const std::string& name);
Harmonics read_harmonics(const std::string& name, std::size_t node_count);

std::vector<Placement> locate_all(const Mesh& mesh, const Positions& positions);

void write_tables(const std::string& name, const Positions& positions, const Harmonics& harmonics,
                  const std::vector<Placement>& placements, const Mesh& mesh);

}  // namespace peer
