// A spatial index over the elements of a mesh that locates a position exactly as locate_by_scan
// does: the same element, nodes, area and index bit for bit, the same tie rule, the same "not
// found". Most positions inside the mesh are answered by the cell grid of cell_grid.h from one
// short list, with its own certificate. The others go to a tree of groups, up to eight children to
// a node and four elements to a leaf, over the elements in Morton order of their box centres;
// every child carries the lower bound of element_bound.h, and the search (element_index.cpp)
// skips a group only when its bound exceeds the best index found so far. Elements whose index
// cannot be bounded are on a short list examined for every position. The index is built once and
// read-only afterwards, so any number of threads may search it at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "input/mesh.h"
#include "locate/cell_grid.h"
#include "locate/element_bound.h"
#include "locate/element_locator.h"
#include "parallel/unset_allocator.h"

namespace tides {

struct CachedElement {
    Corners corners;
    std::int32_t number;
    std::int32_t nodes[3];  // nm1, nm2, nm3: the winner's are at hand without another fetch
};

struct alignas(64) IndexNode {
    BoundLanes bounds;               // of the children; unused lanes hold zeros
    std::int32_t child[lane_count];  // >= 0: a node; < 0: ~leaf, its elements being 4 leaf .. 4 leaf + 3
    std::int32_t count;              // children in use
};

struct ElementIndex {
    // The bounded elements leaf by leaf, then the always-examined; every slot is written as it is
    // built, on the threads that fill it.
    std::vector<CachedElement, UnsetAllocator<CachedElement>> elements;
    std::int32_t bounded = 0;
    std::vector<IndexNode> nodes;  // the root first
    CellGrid grid;                 // for positions inside the mesh
};

// What a search looked at, for benchmarks and tests.
struct SearchCounts {
    std::int64_t groups = 0;    // child bounds evaluated
    std::int64_t elements = 0;  // proximity indices computed
};

// The only reader of the mesh: every element 1 .. ne must name three defined nodes. Built on up
// to `threads` threads (0: every usable core); the index is the same for any number.
ElementIndex build_element_index(const Mesh& mesh, int threads = 0);

// Same result as locate_by_scan(mesh, xo, yo, choice) for the mesh the index was built from.
bool locate_by_index(const ElementIndex& index, float xo, float yo, ElementChoice& choice,
                     SearchCounts* counts = nullptr);

std::size_t index_bytes(const ElementIndex& index);

}  // namespace tides
