// The run summary and the convention check over made-up tallies: the counts, the largest index
// and its position, and when the convention line appears, for lists shifted by +360 and -360
// degrees, a swapped list, a normal list and lists on either side of the halves.
#include <gtest/gtest.h>

#include <vector>

#include "tidy/run_summary.h"

namespace tides {
namespace {

const MeshExtent bay = {false, -71.0f, -69.0f, 40.0f, 42.0f};

struct Listed {
    float x, y, aemin;
    bool outside;
};

RunTally tally_of(const std::vector<Listed>& list) {
    RunTally tally;
    std::int32_t i = 0;
    for (const Listed& p : list) tally_position(tally, bay, ++i, {p.x, p.y, p.aemin, 7, p.outside});
    return tally;
}

TEST(RunSummary, CountsAndTheLargestIndex) {
    EXPECT_EQ(summary_line(tally_of({})), "tides_coastdata: 0 positions read\n");
    EXPECT_EQ(summary_line(tally_of({{-70.0f, 41.0f, 0.0f, false}})),
              "tides_coastdata: 1 position read, none outside the mesh; the largest proximity index is "
              "0.000000E+00, at position 1\n");
    EXPECT_EQ(summary_line(tally_of({{-70.0f, 41.0f, 0.0f, false},
                                     {-75.0f, 41.0f, 1.737594f, true},
                                     {-70.0f, 41.0f, -2.0f, false},
                                     {-76.0f, 41.0f, 1.737594f, true}})),
              "tides_coastdata: 4 positions read, 2 of them outside the mesh; the largest proximity index is "
              "0.173759E+01, at position 2\n");
    // A clean run says nothing; one with an outside position its summary, and the convention
    // line when there is one.
    EXPECT_EQ(run_summary(tally_of({{-70.0f, 41.0f, 0.0f, false}})), "");
    EXPECT_EQ(run_summary(tally_of({})), "");
    EXPECT_EQ(run_summary(tally_of({{290.0f, 41.0f, 5.0e3f, true}})),
              "tides_coastdata: 1 position read, 1 of them outside the mesh; the largest proximity index is "
              "0.500000E+04, at position 1\n"
              "tides_coastdata: 1 of 1 positions lie outside the mesh; shifted by -360 degrees 1 of them would lie "
              "inside: are the longitudes in another convention?\n");
    EXPECT_EQ(grouped(0), "0");
    EXPECT_EQ(grouped(999), "999");
    EXPECT_EQ(grouped(400000), "400,000");
    EXPECT_EQ(grouped(1234567), "1,234,567");
}

TEST(RunSummary, ConventionCheck) {
    const Listed inside = {-70.0f, 41.0f, 0.0f, false};
    const Listed east = {290.0f, 41.0f, 5.0e3f, true};  // -70 written in 0..360
    const Listed west = {-430.0f, 41.0f, 5.0e3f, true};
    const Listed swapped = {41.0f, -70.0f, 9.0e3f, true};
    const Listed lost = {10.0f, 10.0f, 9.0e3f, true};  // outside whatever the convention
    EXPECT_EQ(convention_line(tally_of({east, east, east, inside})),
              "tides_coastdata: 3 of 4 positions lie outside the mesh; shifted by -360 degrees 3 of them would "
              "lie inside: are the longitudes in another convention?\n");
    EXPECT_EQ(convention_line(tally_of({west, west, lost})),
              "tides_coastdata: 3 of 3 positions lie outside the mesh; shifted by +360 degrees 2 of them would "
              "lie inside: are the longitudes in another convention?\n");
    EXPECT_EQ(convention_line(tally_of({swapped, swapped, inside})),
              "tides_coastdata: 2 of 3 positions lie outside the mesh; with longitude and latitude swapped 2 of "
              "them would lie inside: are longitude and latitude in each other's place?\n");
    // Half outside is not more than half; half of the outside ones inside is not most of them.
    EXPECT_EQ(convention_line(tally_of({east, inside})), "");
    EXPECT_EQ(convention_line(tally_of({east, lost, lost})), "");
    EXPECT_EQ(convention_line(tally_of({east, lost})), "");
    EXPECT_EQ(convention_line(tally_of({inside, inside})), "");
    EXPECT_EQ(convention_line(tally_of({})), "");
    EXPECT_EQ(convention_line(tally_of({lost, lost, lost})), "");
    // An empty mesh has no extent to fall into.
    RunTally tally;
    tally_position(tally, MeshExtent{}, 1, {290.0f, 41.0f, 1.0e25f, 0, true});
    EXPECT_EQ(convention_line(tally), "");
}

}  // namespace
}  // namespace tides
