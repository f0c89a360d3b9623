// The index in the summary is rendered as the warning block renders it (E15.6, leading blanks
// dropped), so the largest one can be found in tides.dia by its text. The extent test is done
// in double, where the shifted longitudes are exact.
#include "tidy/run_summary.h"

#include <algorithm>

#include "render/field_render.h"

namespace tides {

namespace {

// The edges count as inside. The empty flag has to be tested first: an extent without nodes is all
// zeros and would otherwise hold the point (0, 0). A NaN coordinate fails every comparison and so
// lies outside.
bool within(const MeshExtent& extent, double x, double y) {
    return !extent.empty && x >= extent.xmin && x <= extent.xmax && y >= extent.ymin && y <= extent.ymax;
}

// Both tables are indexed like RunTally::inside_if, in the order of Convention; a new convention
// needs its entry at the same place in each.
constexpr const char* convention_texts[convention_count] = {"shifted by +360 degrees", "shifted by -360 degrees",
                                                            "with longitude and latitude swapped"};
constexpr const char* convention_questions[convention_count] = {"are the longitudes in another convention?",
                                                                "are the longitudes in another convention?",
                                                                "are longitude and latitude in each other's place?"};

}  // namespace

MeshExtent mesh_extent(const Mesh& mesh) {
    MeshExtent extent;
    // Entry 0 is passed over: nodes are taken from index 1.
    for (std::size_t n = 1; n < mesh.x.size(); ++n) {
        if (n >= mesh.node_defined.size() || mesh.node_defined[n] == 0) continue;
        // The first defined node sets all four bounds, so the zeros of a fresh extent never widen
        // the box.
        if (extent.empty) {
            extent = {false, mesh.x[n], mesh.x[n], mesh.y[n], mesh.y[n]};
            continue;
        }
        extent.xmin = std::min(extent.xmin, mesh.x[n]);
        extent.xmax = std::max(extent.xmax, mesh.x[n]);
        extent.ymin = std::min(extent.ymin, mesh.y[n]);
        extent.ymax = std::max(extent.ymax, mesh.y[n]);
    }
    return extent;
}

void tally_position(RunTally& tally, const MeshExtent& extent, std::int32_t i, const PositionFacts& facts) {
    ++tally.nout;
    // The first of equal indices keeps its place; an undefined index is never the largest.
    if (facts.aemin == facts.aemin && (tally.largest_at == 0 || facts.aemin > tally.largest_index)) {
        tally.largest_index = facts.aemin;
        tally.largest_at = i;
    }
    if (!facts.outside) return;
    ++tally.outside;
    const double x = facts.xout;
    const double y = facts.yout;
    // Each test adds 0 or 1, and one position may count under several conventions. With a mesh
    // from -10 to 5 and x = 355, x - 360 = -5 falls within the longitudes, while x + 360 = 715
    // does not.
    tally.inside_if[0] += within(extent, x + 360.0, y);
    tally.inside_if[1] += within(extent, x - 360.0, y);
    tally.inside_if[2] += within(extent, y, x);
}

std::string grouped(std::int64_t count) {
    std::string digits = std::to_string(count < 0 ? -count : count);
    // Works from the right, so the places still to be cut do not move: 1234567 becomes 1234,567
    // and then 1,234,567. The sign is put back afterwards and never counts as a digit.
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
    return count < 0 ? "-" + digits : digits;
}

std::string summary_line(const RunTally& tally) {
    std::string line =
        "tides_coastdata: " + grouped(tally.nout) + (tally.nout == 1 ? " position" : " positions") + " read";
    if (tally.nout > 0) {
        line += tally.outside == 0 ? ", none" : ", " + grouped(tally.outside) + " of them";
        line += " outside the mesh";
    }
    if (tally.largest_at > 0) {
        std::string index;
        render_exponent(index, tally.largest_index, 15, 6);
        index.erase(0, index.find_first_not_of(' '));
        line += "; the largest proximity index is " + index + ", at position " + std::to_string(tally.largest_at);
    }
    return line + "\n";
}

std::string convention_line(const RunTally& tally) {
    // Doubling keeps the test for more than half in integers: 6 outside of 12 gives no line, 7
    // does. An empty tally also ends here.
    if (tally.outside * 2 <= tally.nout) return {};
    int best = 0;
    for (int c = 1; c < convention_count; ++c) {
        // Strictly greater, so a tie goes to the earlier convention.
        if (tally.inside_if[c] > tally.inside_if[best]) best = c;
    }
    // With 7 outside, 3 that would fit give no line (6 <= 7), 4 do.
    if (tally.inside_if[best] * 2 <= tally.outside) return {};
    return "tides_coastdata: " + grouped(tally.outside) + " of " + grouped(tally.nout) +
           " positions lie outside the mesh; " + convention_texts[best] + " " + grouped(tally.inside_if[best]) +
           " of them would lie inside: " + convention_questions[best] + "\n";
}

std::string run_summary(const RunTally& tally) {
    if (tally.outside == 0) return {};
    return summary_line(tally) + convention_line(tally);
}

}  // namespace tides
