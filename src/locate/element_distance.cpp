// The distance from a position to an element's edges: the nearest point of each edge in the plane
// tangent at the position, the least of the three distances on the sphere.
#include "locate/element_distance.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tides {

namespace {

constexpr double degree = std::numbers::pi / 180.0;

// Longitude and latitude differences in degrees, to kilometres, the longitude scaled at the mean
// latitude of the two points.
double span_km(double dx, double dy, double mean_latitude) {
    return earth_mean_radius_km * degree * std::hypot(dx * std::cos(mean_latitude * degree), dy);
}

// The distance from (xo, yo) to the segment from (xa, ya) to (xb, yb); `scale` turns degrees of
// longitude into the tangent plane's units at the position.
double distance_to_segment_km(double xo, double yo, double xa, double ya, double xb, double yb, double scale) {
    const double ux = (xb - xa) * scale, uy = yb - ya;
    const double px = (xo - xa) * scale, py = yo - ya;
    const double length2 = ux * ux + uy * uy;
    const double t = length2 > 0.0 ? std::clamp((px * ux + py * uy) / length2, 0.0, 1.0) : 0.0;
    const double x = xa + t * (xb - xa), y = ya + t * (yb - ya);
    return span_km(x - xo, y - yo, 0.5 * (y + yo));
}

}  // namespace

double distance_to_edges_km(double xo, double yo, double x1, double y1, double x2, double y2, double x3, double y3) {
    const double scale = std::cos(yo * degree);
    const double d1 = distance_to_segment_km(xo, yo, x1, y1, x2, y2, scale);
    const double d2 = distance_to_segment_km(xo, yo, x2, y2, x3, y3, scale);
    const double d3 = distance_to_segment_km(xo, yo, x3, y3, x1, y1, scale);
    if (std::isnan(d1) || std::isnan(d2) || std::isnan(d3)) return std::nan("");
    return std::min({d1, d2, d3});
}

double distance_to_element_km(const Mesh& mesh, std::int32_t e, float xo, float yo) {
    if (e < 1 || e > mesh.ne) return std::nan("");
    const auto s1 = static_cast<std::size_t>(mesh.nm1[e]), s2 = static_cast<std::size_t>(mesh.nm2[e]),
               s3 = static_cast<std::size_t>(mesh.nm3[e]);
    return distance_to_edges_km(xo, yo, mesh.x[s1], mesh.y[s1], mesh.x[s2], mesh.y[s2], mesh.x[s3], mesh.y[s3]);
}

double distance_from_mesh_km(const Mesh& mesh, const ElementChoice& choice, float xo, float yo) {
    if (!lies_outside(choice)) return std::isnan(xo) || std::isnan(yo) ? std::nan("") : 0.0;
    return distance_to_element_km(mesh, choice.nne, xo, yo);
}

}  // namespace tides
