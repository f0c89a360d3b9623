// The element locator (proximity index, smallest-index scan, tie and threshold rules, element
// orientation), the weights, the node order and the element report.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

#include "locate/element_locator.h"
#include "locate/node_order.h"
#include "messages/run_messages.h"

namespace tides {
namespace {

// Small hand-made meshes with known geometry drive the path from a position to its element, its
// weights and the printed report. make_mesh builds the mesh, locate runs the scan over its
// elements, and the resulting ElementChoice is what lies_outside, compute_weights and order_nodes
// then work from. Expected values are exact where the arithmetic has no rounding and carry a
// tolerance elsewhere. Nodes and elements are numbered from 1 in the order listed.
struct Node {
    float x, y;
};
struct Element {
    std::int32_t n1, n2, n3;
};

// The tests index nm1 and nm3 by element number, from 1, so the vectors must already hold an entry
// at index 0 before the first push. For that reason np and ne are taken from the lists and not
// from the vector sizes.
Mesh make_mesh(std::initializer_list<Node> nodes, std::initializer_list<Element> elements) {
    Mesh mesh;
    for (const Node& n : nodes) {
        mesh.x.push_back(n.x);
        mesh.y.push_back(n.y);
    }
    for (const Element& e : elements) {
        mesh.nm1.push_back(e.n1);
        mesh.nm2.push_back(e.n2);
        mesh.nm3.push_back(e.n3);
    }
    mesh.np = static_cast<std::int32_t>(nodes.size());
    mesh.ne = static_cast<std::int32_t>(elements.size());
    return mesh;
}

// Four counter-clockwise triangles around the centre node 5 of the unit square.
Mesh fan_mesh() {
    return make_mesh({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}}, {{1, 2, 5}, {2, 3, 5}, {3, 4, 5}, {4, 1, 5}});
}

ElementChoice locate(const Mesh& mesh, float x, float y) {
    ElementChoice choice;
    // A failed expectation does not stop the helper, so the caller still gets a choice to compare,
    // left as the scan made it.
    EXPECT_TRUE(locate_by_scan(mesh, x, y, choice));
    return choice;
}

TEST(Locator, ChoosesTheElementHoldingThePosition) {
    const Mesh mesh = fan_mesh();
    struct Case {
        float x, y;
        std::int32_t element;
    };
    // The coordinates of the shared positions are exact in binary, so their indices tie at exactly
    // 0. (0.75, 0.25) lies on the edge from node 2 to node 5, shared by elements 1 and 2, and
    // gives 1; a later element must have a strictly smaller index to replace an earlier one.
    const Case cases[] = {
        {0.5f, 0.1f, 1},
        {0.9f, 0.5f, 2},
        {0.5f, 0.9f, 3},
        {0.1f, 0.5f, 4},
        // On shared edges and nodes every index is 0: the lowest-numbered element wins.
        {0.75f, 0.25f, 1},
        {0.25f, 0.75f, 3},
        {0.5f, 0.5f, 1},
        {1.0f, 1.0f, 2},
        {0.0f, 1.0f, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        const ElementChoice choice = locate(mesh, c.x, c.y);
        EXPECT_EQ(choice.nne, c.element);
        EXPECT_LE(choice.aemin, 1e-6f);
        EXPECT_FALSE(lies_outside(choice));
        EXPECT_EQ(choice.n1, mesh.nm1[c.element]);
        EXPECT_EQ(choice.n3, mesh.nm3[c.element]);
        // The choice carries the signed area of the winning element, not of the last one scanned;
        // the weights depend on it.
        EXPECT_EQ(choice.area, proximity_index(mesh, c.element, c.x, c.y).area);
    }
}

TEST(Locator, PositionOutsideGetsTheSmallestIndexAndAWarning) {
    // Square of two elements; at (2, 0) the indices are 2 (element 1) and 4 (element 2).
    const Mesh mesh = make_mesh({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{1, 2, 3}, {1, 3, 4}});
    // Doubled areas of the triangles that the position forms with the sides of element 1 are 1, 2
    // and 0; their sum less the element's own 1, divided by 1, gives 2. For element 2 they are 1,
    // 2 and 2, giving 4.
    EXPECT_EQ(proximity_index(mesh, 1, 2.0f, 0.0f).ae, 2.0f);
    EXPECT_EQ(proximity_index(mesh, 2, 2.0f, 0.0f).ae, 4.0f);
    const ElementChoice choice = locate(mesh, 2.0f, 0.0f);
    EXPECT_EQ(choice.nne, 1);
    EXPECT_EQ(choice.aemin, 2.0f);
    EXPECT_TRUE(lies_outside(choice));
    std::string block;
    append_warning_block(block, choice.aemin);
    EXPECT_EQ(block,
              "\n\n\n WARNING -  SPECIFIED LOCATION DOES NOT LIE WITHIN ANY ELEMENT IN THE DOMAIN.\n"
              " CHECK THE LONGITUDE AND LATITUDE FOR THIS LOCATION PROGRAM WILL ESTIMATE NEAREST ELEMENT\n"
              " THE PROXIMITY INDEX FOR THIS LOCATION EQUALS    0.200000E+01\n");
}

TEST(Locator, IndexOfExactlyTheThresholdCountsAsInside) {
    ElementChoice choice;
    choice.aemin = 1.0e-5f;
    EXPECT_FALSE(lies_outside(choice));
    // The next float above the threshold already counts as outside, so the comparison is strict.
    choice.aemin = std::nextafter(1.0e-5f, 1.0f);
    EXPECT_TRUE(lies_outside(choice));
}

TEST(Locator, ClockwiseElementIsLocatedLikeAnyOther) {
    // Element 1 lists its nodes clockwise; element 2 is counter-clockwise.
    const Mesh mesh = make_mesh({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{1, 3, 2}, {1, 3, 4}});
    ElementChoice in_ccw = locate(mesh, 0.25f, 0.75f);
    EXPECT_EQ(in_ccw.nne, 2);
    EXPECT_FALSE(lies_outside(in_ccw));

    ElementChoice in_cw = locate(mesh, 0.75f, 0.25f);
    EXPECT_EQ(in_cw.nne, 1);
    EXPECT_FALSE(lies_outside(in_cw));
    EXPECT_LT(in_cw.area, 0.0f);
    // The signed area keeps the weights right: (0.75, 0.25) is 0.5 x node 2 + 0.25 x node 3.
    const Weights w = compute_weights(mesh, in_cw, 0.75f, 0.25f);
    EXPECT_FLOAT_EQ(w.sta1, 0.25f);  // node 1
    EXPECT_FLOAT_EQ(w.sta2, 0.25f);  // node 3
    EXPECT_FLOAT_EQ(w.sta3, 0.5f);   // node 2

    // An index that took the sign of the clockwise area would be negative here and pass for
    // inside.
    ElementChoice outside = locate(mesh, 3.0f, 3.0f);
    EXPECT_TRUE(lies_outside(outside));
    EXPECT_GT(outside.aemin, 1.0f);
}

TEST(Locator, FlatElementIsNeverChosen) {
    // Element 1 has its nodes on one line (its doubled area comes out as -0), element 2 has
    // nodes 1 and 2 on that line too.
    const Mesh mesh = make_mesh({{0, 0}, {1, 0}, {2, 0}, {1, 1}}, {{1, 2, 3}, {1, 3, 4}});
    EXPECT_TRUE(std::signbit(proximity_index(mesh, 1, 0.5f, 0.0f).area));
    // The positions lie on the flat element's line, inside element 2, and outside both. Even the
    // last must go to element 2, although it lies far from it.
    for (auto [x, y] : {std::pair{0.5f, 0.0f}, std::pair{1.0f, 0.5f}, std::pair{5.0f, -3.0f}}) {
        EXPECT_EQ(locate(mesh, x, y).nne, 2);
    }
}

TEST(Locator, NoElementToChooseLeavesTheStartingMinimum) {
    const Mesh empty = make_mesh({{0, 0}}, {});
    const Mesh flat = make_mesh({{0, 0}, {1, 0}, {2, 0}}, {{1, 2, 3}});
    for (const Mesh* mesh : {&empty, &flat}) {
        ElementChoice choice;
        EXPECT_FALSE(locate_by_scan(*mesh, 0.5f, 0.5f, choice));
        EXPECT_EQ(choice.aemin, 1.0e25f);
        EXPECT_TRUE(lies_outside(choice));
    }
}

TEST(Weights, FollowTheElementSlots) {
    const Mesh mesh = make_mesh({{0.1f, 0.2f}, {1.3f, 0.1f}, {0.6f, 1.1f}}, {{1, 2, 3}});
    auto weights_at = [&](float x, float y) {
        ElementChoice choice;
        // The result can be ignored: the only element is not flat, so it is chosen for positions
        // outside it too.
        locate_by_scan(mesh, x, y, choice);
        return compute_weights(mesh, choice, x, y);
    };
    Weights on1 = weights_at(0.1f, 0.2f);
    EXPECT_EQ(on1.sta1, 1.0f);
    EXPECT_EQ(on1.sta2, 0.0f);
    EXPECT_EQ(on1.sta3, 0.0f);

    Weights on2 = weights_at(1.3f, 0.1f);
    EXPECT_EQ(on2.sta3, 0.0f);
    EXPECT_NEAR(on2.sta2, 1.0f, 1e-6f);
    // Exact equality: with sta3 at 0, sta1 is what sta2 leaves of 1, so any rounding in sta2 shows
    // up in sta1.
    EXPECT_EQ(on2.sta1, 1.0f - on2.sta2);

    Weights on3 = weights_at(0.6f, 1.1f);
    EXPECT_EQ(on3.sta2, 0.0f);
    EXPECT_NEAR(on3.sta3, 1.0f, 1e-6f);

    const float cx = ((0.1f + 1.3f) + 0.6f) / 3.0f, cy = ((0.2f + 0.1f) + 1.1f) / 3.0f;
    Weights centre = weights_at(cx, cy);
    for (float w : {centre.sta1, centre.sta2, centre.sta3}) EXPECT_NEAR(w, 1.0f / 3.0f, 1e-6f);

    // Beyond the edge between nodes 2 and 3.
    Weights beyond = weights_at(1.5f, 1.0f);
    // The weights still sum to about 1 outside the element. Here sta1 is about -0.73, so the other
    // two make up about 1.73.
    EXPECT_LT(beyond.sta1, 0.0f);
    EXPECT_GT(beyond.sta2 + beyond.sta3, 1.0f);
}

TEST(NodeOrder, SortsNodesAndRemembersTheirSlots) {
    struct Case {
        std::int32_t n1, n2, n3;
        NodeOrder expected;
    };
    // All six orderings of three nodes. In expected, nn holds the nodes ascending and no[k] the
    // slot that nn[k] came from: 30, 10, 20 gives slots 2, 3, 1, not the ranks 3, 1, 2.
    const Case cases[] = {
        {1, 2, 3, {{1, 2, 3}, {1, 2, 3}}},       {5, 9, 7, {{5, 7, 9}, {1, 3, 2}}},
        {20, 10, 30, {{10, 20, 30}, {2, 1, 3}}}, {30, 10, 20, {{10, 20, 30}, {2, 3, 1}}},
        {12, 15, 3, {{3, 12, 15}, {3, 1, 2}}},   {9, 5, 2, {{2, 5, 9}, {3, 2, 1}}},
    };
    for (const Case& c : cases) {
        ElementChoice choice;
        choice.n1 = c.n1;
        choice.n2 = c.n2;
        choice.n3 = c.n3;
        const NodeOrder order = order_nodes(choice);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(order.nn[k], c.expected.nn[k]) << c.n1 << " " << c.n2 << " " << c.n3;
            EXPECT_EQ(order.no[k], c.expected.no[k]) << c.n1 << " " << c.n2 << " " << c.n3;
        }
    }
}

TEST(NodeOrder, ElementReportListsNodesAscending) {
    std::string report;
    // The nodes are passed already ascending; the expected text fixes the column widths and the
    // two blank lines at the end.
    append_element_report(report, 7, {12, 13, 15});
    EXPECT_EQ(report,
              " SPECIFIED LOCATION WAS FOUND IN ELEMENT        7\n"
              "      WHICH IS MADE UP OF NODES       12      13      15\n"
              "\n"
              "\n");
}

}  // namespace
}  // namespace tides
