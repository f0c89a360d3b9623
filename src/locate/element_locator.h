// The element locator: rates every element by a proximity index and keeps the smallest. The
// index is |S - |L|| / |L|, with L the doubled signed area of the element and S the sum of the
// absolute doubled areas of the three triangles that the position forms with its edges; it is 0
// (up to rounding) for a position inside or on the element, whichever way the element is
// oriented, and grows with the distance from it. A position whose smallest index exceeds 1.0E-5
// lies outside the mesh and gets a warning block. The plain scan over all elements is the
// reference that any faster locator must match exactly.
#pragma once

#include <cstdint>
#include <string>

#include "input/mesh.h"

namespace tides {

struct ElementChoice {
    std::int32_t nne = 0;
    std::int32_t n1 = 0;
    std::int32_t n2 = 0;
    std::int32_t n3 = 0;
    float area = 0.0f;   // doubled signed area of element nne
    float aemin = 0.0f;  // its proximity index
};

struct ProximityIndex {
    float ae;
    float area;  // doubled signed area L
};

inline constexpr float starting_minimum = 1.0e25f;
inline constexpr float outside_threshold = 1.0e-5f;

ProximityIndex proximity_index(const Mesh& mesh, std::int32_t j, float xo, float yo);

// Scans elements 1 .. ne in order and keeps the first with the strictly smallest index.
// Returns false when no index fell below the starting minimum; `choice` then holds only
// aemin = 1.0E25.
bool locate_by_scan(const Mesh& mesh, float xo, float yo, ElementChoice& choice);

bool lies_outside(const ElementChoice& choice);

// The six records of the warning block for an index aemin.
void append_warning_block(std::string& out, float aemin);

}  // namespace tides
