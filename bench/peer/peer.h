// The peer: a plain, non-exact program that does the tool's job the way a competent programmer
// would write it without the tool's exactness rules, kept only to compare speed with. It is no
// part of the tool and shares no code with it. It maps tides.in, coastdata.grd and coastdata.tdb
// into memory and parses them with std::from_chars; locates every position with a packed R-tree
// of element boxes, visiting the positions in Z-order; reads the database front to back only as
// far as the last node that some position uses, parsing only the blocks of the nodes in use into
// phasors; interpolates in double; and writes tides.out in the tool's layout, approximately (its
// digits and its choice of element near edges may differ), each chunk of positions formatted for
// all constituents at once and written with pwrite at the offsets the layout gives. This header
// holds the values that pass between its steps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace peer {

struct Positions {
    std::vector<float> x, y;
};

struct Mesh {
    std::vector<float> x, y;          // by node number; entry 0 unused
    std::vector<std::int32_t> nodes;  // three node numbers per element, element e at 3 * e
    std::size_t element_count() const { return nodes.size() / 3; }
};

// Where a position lies: its element and the weights of the element's three nodes.
struct Placement {
    std::int32_t element = -1;  // none when the mesh has no element
    double weight[3] = {0, 0, 0};
};

// The nodes that some position's element uses, numbered densely in node order: `slot[n]` is the
// place of node n among them, or -1.
struct NodesInUse {
    std::vector<std::int32_t> slot;
    std::size_t count = 0;
    std::int32_t last = 0;  // the highest node number in use, 0 for none
};

// Phasors of the nodes in use: for the node in slot s and constituent k, the real and imaginary
// parts of the elevation, the east velocity and the north velocity, six floats from
// 6 * (s * nhc + k).
struct Harmonics {
    int nhc = 0;
    std::vector<std::string> names;  // ten characters each
    std::unique_ptr<float[]> phasors;
};

[[noreturn]] void fail(const std::string& file, const std::string& what);

Positions read_positions(const std::string& name);
Mesh read_mesh(const std::string& name);
Harmonics read_harmonics(const std::string& name, const NodesInUse& in_use);

std::vector<Placement> locate_all(const Mesh& mesh, const Positions& positions);
NodesInUse nodes_in_use(const Mesh& mesh, const std::vector<Placement>& placements);

void write_tables(const std::string& name, const Positions& positions, const Harmonics& harmonics,
                  const std::vector<Placement>& placements, const Mesh& mesh, const NodesInUse& in_use);

}  // namespace peer
