// The CSV text of a batch: the header's column names, the fields of a row in their order, the
// shortest text of every real read back bit for bit over random floats, the empty fields of a
// position past the largest index or the largest distance, and the stems of awkward constituent
// names.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>

#include "tidy/column_names.h"
#include "tidy/csv_rows.h"

namespace tides {
namespace {

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) fields.push_back(field);
    // getline reports no field after a last comma, so "a,b," would give two; the extra empty field
    // makes it three. An empty line gives none.
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    return fields;
}

TidyBatch batch_of(std::int32_t first, std::vector<PositionFacts> facts, std::vector<Harmonic> harmonics) {
    TidyBatch batch;
    batch.first = first;
    // Both sizes are read before the moves below empty the vectors. Five positions with five
    // harmonics give one constituent; the harmonics must be equally many for every position.
    batch.nhc = facts.empty() ? 0 : static_cast<std::int32_t>(harmonics.size() / facts.size());
    batch.facts = std::move(facts);
    batch.harmonics = std::move(harmonics);
    complete_ellipses(batch);
    return batch;
}

TEST(TidyCsv, HeaderAndRows) {
    std::string text;
    // Seven columns for the position and ten for each constituent, so 17 with M2 alone.
    append_csv_header(text, {"M2"});
    EXPECT_EQ(text,
              "position,longitude,latitude,outside,proximity_index,element,distance_km,M2_elevation_amplitude_m,"
              "M2_elevation_phase_deg,M2_east_velocity_amplitude_m_per_s,M2_east_velocity_phase_deg,"
              "M2_north_velocity_amplitude_m_per_s,M2_north_velocity_phase_deg,M2_ellipse_semi_major_m_per_s,"
              "M2_ellipse_semi_minor_m_per_s,M2_ellipse_inclination_deg,M2_ellipse_phase_deg\n");
    text.clear();
    // East and north have equal amplitudes a quarter period apart: the current turns in a circle,
    // so both semi-axes are 1.
    const Harmonic h = {{{{0.5f, 0.0f}, {1.0f, 0.0f}, {1.0f, 90.0f}}}};
    const float inf = std::numeric_limits<float>::infinity();
    // Row 42 lies at exactly 10 km and keeps its values, since the limit itself is allowed; its
    // infinite amplitude is written as inf. The facts list the index before element and outside,
    // while the row puts outside first.
    append_csv_rows(text,
                    batch_of(41,
                             {{-69.8125f, 41.625f, 0.0f, 3, false, 0.0f},
                              {-70.4f, 41.2f, 1.737594f, 1, true, 10.0f},
                              {1.0f, 2.0f, 1.0e25f, 2, true, 5.0f},
                              {0.5f, 0.5f, 2.0f, 4, true, 10.000001f},
                              {0.5f, 0.5f, 2.0f, 5, true, std::nanf("")}},
                             {h, {{{{inf, 360.0f}, {0.1f, 0.0f}, {0.0f, 0.0f}}}}, h, h, h}),
                    1.0e20f, 10.0);
    // Past the index (43), farther than 10 km (44), at no known distance (45): no values.
    EXPECT_EQ(text,
              "41,-69.8125,41.625,0,0,3,0,0.5,0,1,0,1,90,1,1,45,45\n"  // a circle: any axis will do
              "42,-70.4,41.2,1,1.737594,1,10,inf,360,0.1,0,0,0,0.1,0,0,0\n"
              "43,1,2,1,1e+25,2,5,,,,,,,,,,\n"
              "44,0.5,0.5,1,2,4,10.000001,,,,,,,,,,\n"
              "45,0.5,0.5,1,2,5,nan,,,,,,,,,,\n");
    text.clear();
    // The same position as row 44 above, now with no largest distance, so its values appear: the
    // limit alone had blanked them.
    append_csv_rows(text, batch_of(44, {{0.5f, 0.5f, 2.0f, 4, true, 10.000001f}}, {h}), 1.0e20f, INFINITY);
    EXPECT_EQ(text, "44,0.5,0.5,1,2,4,10.000001,0.5,0,1,0,1,90,1,1,45,45\n");
}

TEST(TidyCsv, EveryRealReadsBackToItsFloat) {
    std::mt19937 random(7);
    std::vector<PositionFacts> facts;
    std::vector<Harmonic> harmonics;
    for (int i = 0; i < 2000; ++i) {
        auto any = [&] {
            float value;
            // Random bits rather than random numbers reach subnormals, huge values and both signs
            // alike. Patterns with all eight exponent bits set, one in 256, are infinity or NaN
            // and are drawn again.
            do value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
            while (!std::isfinite(value));
            return value;
        };
        facts.push_back({any(), any(), any(), 1, false, std::abs(any())});
        harmonics.push_back({{{{any(), any()}, {any(), any()}, {any(), any()}}}});
    }
    const TidyBatch batch = batch_of(1, facts, harmonics);
    std::string text;
    // Both limits are infinite, so no row loses its values, however large its index or distance.
    append_csv_rows(text, batch, std::numeric_limits<float>::infinity(), INFINITY);
    std::stringstream in(text);
    std::string line;
    for (std::size_t j = 0; std::getline(in, line); ++j) {
        const std::vector<std::string> f = fields_of(line);
        ASSERT_EQ(f.size(), 17u);
        const float expected[] = {facts[j].xout, facts[j].yout, facts[j].aemin, facts[j].distance_km};
        const std::size_t at_field[] = {1, 2, 4, 6};
        std::vector<std::pair<std::size_t, float>> checks;
        for (int n = 0; n < 4; ++n) checks.push_back({at_field[n], expected[n]});
        for (std::size_t q = 0; q < 3; ++q) {
            // Amplitude and phase pairs start at field 7: q = 2 gives 11 and 12. The ellipse
            // fields, 13 to 16, are not compared.
            checks.push_back({7 + 2 * q, harmonics[j].quantities[q].amp});
            checks.push_back({8 + 2 * q, harmonics[j].quantities[q].pha});
        }
        for (const auto& [field, value] : checks) {
            float read = 0.0f;
            const std::string& s = f[field];
            ASSERT_EQ(std::from_chars(s.data(), s.data() + s.size(), read).ptr, s.data() + s.size()) << s;
            // Bits are compared and not values, as == would take -0 and 0 for equal.
            ASSERT_EQ(std::bit_cast<std::uint32_t>(read), std::bit_cast<std::uint32_t>(value)) << s;
        }
    }
}

TEST(TidyCsv, ConstituentStems) {
    ConstituentTable table;
    // The number in a stem counts from 1: the empty third name gives C3, and the second M2, in
    // fourth place, gives M2_4. Spaces at the ends go; a space or comma inside becomes an
    // underscore.
    for (const char* name : {"M2        ", "  K1", "", "M2", "2N2 x,y", "          "}) {
        table.name.emplace_back(name);
        ++table.nhc;
    }
    EXPECT_EQ(constituent_stems(table), (std::vector<std::string>{"M2", "K1", "C3", "M2_4", "2N2_x_y", "C6"}));
}

}  // namespace
}  // namespace tides
