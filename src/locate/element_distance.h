// How far a position lies from the element chosen for it, in kilometres, for the outputs that let
// a user drop values extrapolated far from the mesh. Inside the mesh (no outside-the-mesh warning)
// the distance is 0; outside, it is the distance to the element's nearest point on its edges. The
// nearest point is found in a plane tangent at the position (longitude scaled by the cosine of its
// latitude), and the distance to it is taken on a sphere of the Earth's mean radius with the
// longitude difference scaled by the cosine of the mean latitude of the two points. Longitudes are
// taken as given, never wrapped: a position listed 360 degrees away from the mesh is 360 degrees
// of longitude away. Within about a thousand kilometres this is within 1 % of the great-circle
// distance. Double precision: this is no part of the constants' arithmetic.
#pragma once

#include "input/mesh.h"
#include "locate/element_locator.h"

namespace tides {

inline constexpr double earth_mean_radius_km = 6371.0088;

// The distance from (xo, yo) to the nearest point of the edges of the triangle with corners
// (x1, y1), (x2, y2), (x3, y3), all in degrees of longitude and latitude. NaN when a coordinate is.
double distance_to_edges_km(double xo, double yo, double x1, double y1, double x2, double y2, double x3, double y3);

// The distance from (xo, yo) to the edges of element `element` of `mesh`; NaN for a number that
// is no element of it.
double distance_to_element_km(const Mesh& mesh, std::int32_t element, float xo, float yo);

// 0 for a position inside the mesh; else the distance from (xo, yo) to element choice.nne.
double distance_from_mesh_km(const Mesh& mesh, const ElementChoice& choice, float xo, float yo);

}  // namespace tides
