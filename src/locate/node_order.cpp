// The weights divide by the area the locator computed (node 3 as origin) while both numerators
// take node 1 as origin; numerators and divisor are signed alike, so the weights are right for
// either orientation. One rounding per operation, in the order written.
#include "locate/node_order.h"

namespace tides {

Weights compute_weights(const Mesh& mesh, const ElementChoice& choice, float xo, float yo) {
    const float x1 = mesh.x[choice.n1], y1 = mesh.y[choice.n1];
    const float x2 = mesh.x[choice.n2], y2 = mesh.y[choice.n2];
    const float x3 = mesh.x[choice.n3], y3 = mesh.y[choice.n3];
    Weights w;
    w.sta2 = ((xo - x1) * (y3 - y1) - (yo - y1) * (x3 - x1)) / choice.area;
    w.sta3 = ((yo - y1) * (x2 - x1) - (xo - x1) * (y2 - y1)) / choice.area;
    w.sta1 = (1.0f - w.sta2) - w.sta3;
    return w;
}

NodeOrder order_nodes(const ElementChoice& choice) {
    const std::int32_t n1 = choice.n1, n2 = choice.n2, n3 = choice.n3;
    if (n1 < n2 && n2 < n3) return {{n1, n2, n3}, {1, 2, 3}};
    if (n1 < n3 && n3 < n2) return {{n1, n3, n2}, {1, 3, 2}};
    if (n2 < n1 && n1 < n3) return {{n2, n1, n3}, {2, 1, 3}};
    if (n2 < n3 && n3 < n1) return {{n2, n3, n1}, {2, 3, 1}};
    if (n3 < n1 && n1 < n2) return {{n3, n1, n2}, {3, 1, 2}};
    return {{n3, n2, n1}, {3, 2, 1}};  // n3 < n2 < n1
}

}  // namespace tides
