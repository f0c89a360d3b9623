// The element locator: rates every element by a proximity index and keeps the smallest. The
// index is |S - |L|| / |L|, with L the doubled signed area of the element and S the sum of the
// absolute doubled areas of the three triangles that the position forms with its edges; it is 0
// (up to rounding) for a position inside or on the element, whichever way the element is
// oriented, and grows with the distance from it. A position whose smallest index exceeds 1.0E-5
// lies outside the mesh and gets a warning block. The reference scan over all elements is the
// reference that any faster locator must match exactly.
#pragma once

#include <cmath>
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

// The index of the element with corners (x1, y1), (x2, y2), (x3, y3) at (xo, yo). Every locator
// rates an element through this one expression, so two locators that examine the same element
// see the same bits. It is 32-bit float throughout, one rounding per operation in the grouping
// written (the build forbids contraction into fused multiply-add): which element wins a near tie,
// and the index printed in a warning, depend on it.
inline float doubled_area_of(float x1, float y1, float x2, float y2, float x3, float y3) {
    return (x1 - x3) * (y2 - y3) - (x3 - x2) * (y3 - y1);
}

inline ProximityIndex proximity_index_of(float x1, float y1, float x2, float y2, float x3, float y3, float xo,
                                         float yo) {
    const float l = doubled_area_of(x1, y1, x2, y2, x3, y3);
    const float a1 = (xo - x3) * (y2 - y3) - (x3 - x2) * (y3 - yo);
    const float a2 = (x1 - x3) * (yo - y3) - (x3 - xo) * (y3 - y1);
    const float a3 = (x1 - xo) * (y2 - yo) - (xo - x2) * (yo - y1);
    const float s = (std::fabs(a1) + std::fabs(a2)) + std::fabs(a3);
    const float size = std::fabs(l);
    return {std::fabs(s - size) / size, l};
}

ProximityIndex proximity_index(const Mesh& mesh, std::int32_t j, float xo, float yo);

// Scans elements 1 .. ne in order and keeps the first with the strictly smallest index.
// Returns false when no index fell below the starting minimum; `choice` then holds only
// aemin = 1.0E25.
bool locate_by_scan(const Mesh& mesh, float xo, float yo, ElementChoice& choice);

bool lies_outside(const ElementChoice& choice);

}  // namespace tides
