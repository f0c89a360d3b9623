// The distances are written to 0.1 km, the limit as the shortest text that reads back to it.
#include "predict_tool/distance_summary.h"

#include <charconv>
#include <cmath>

#include "tidy/position_facts.h"

namespace tides::predict_tool {

namespace {

// Counts the positions that lie outside the mesh or are left blank, and words the result for the
// user. tally_table adds one table to a running tally without resetting it; distance_summary only
// reads the tally, so it belongs after the last table.
std::string kilometres(double value, bool shortest) {
    char text[64];
    const auto end = shortest ? std::to_chars(text, text + sizeof text, value).ptr
                              : std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1).ptr;
    return std::string(text, end);
}

const char* verb(std::int64_t n) { return n == 1 ? " is" : " are"; }

}  // namespace

void tally_table(DistanceTally& tally, const MeshExtent& extent, const PositionTable& table) {
    for (std::size_t i = 0; i < table.numbers.size(); ++i) {
        PositionFacts facts;
        facts.xout = table.x[i];
        facts.yout = table.y[i];
        facts.outside = table.outside[i] != 0;
        tally_position(tally.run, extent, static_cast<std::int32_t>(table.numbers[i]), facts);
        // A distance that is not finite means none is known. It splits the blank rows into two
        // counts, which the summary explains with different reasons.
        const bool known = std::isfinite(table.distance_km[i]);
        if (table.blank[i]) ++(known ? tally.blank_far : tally.blank_unknown);
        // Only positions outside the mesh compete for the farthest distance. any_distance records
        // that there was one, so that the summary does not print a distance nobody measured.
        if (known && facts.outside) {
            tally.farthest_km = std::max(tally.farthest_km, table.distance_km[i]);
            tally.any_distance = true;
        }
    }
}

std::string distance_summary(const DistanceTally& tally, double max_distance_km, std::string_view tool) {
    const RunTally& run = tally.run;
    // With nothing outside and nothing blank the result is empty, and the convention line is
    // dropped with it.
    if (run.outside == 0 && tally.blank_far + tally.blank_unknown == 0) return {};
    std::string line = std::string(tool) + ": " + grouped(run.outside) + " of " + grouped(run.nout) +
                       (run.nout == 1 ? " position lies" : " positions lie") + " outside the mesh";
    if (tally.any_distance) line += ", up to " + kilometres(tally.farthest_km, false) + " km from it";
    line += "; ";
    const std::string limit = kilometres(max_distance_km, true);
    if (tally.blank_far > 0)
        line += grouped(tally.blank_far) + " of them, farther than " + limit + " km (--max-distance)," +
                verb(tally.blank_far) + " left blank";
    if (tally.blank_far > 0 && tally.blank_unknown > 0) line += "; ";
    if (tally.blank_unknown > 0)
        line += grouped(tally.blank_unknown) + ", at no known distance from it," + verb(tally.blank_unknown) +
                " left blank";
    // Some position must be outside here, given the early return above. An infinite limit gets its
    // own wording, since no distance can exceed it.
    if (tally.blank_far + tally.blank_unknown == 0)
        line += std::isinf(max_distance_km)
                    ? "--max-distance inf leaves every value"
                    : "none is farther than " + limit + " km (--max-distance), no value is left blank";
    line += '\n';
    std::string convention = convention_line(run);
    // The text before the first colon gives way to the tool's name, so both lines open alike.
    if (!convention.empty()) convention.replace(0, convention.find(':'), tool);
    return line + convention;
}

}  // namespace tides::predict_tool
