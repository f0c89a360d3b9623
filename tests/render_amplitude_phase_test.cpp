// One quantity of a data line in one piece (E12.5, two blanks, F8.3): the same bytes as the two
// fields through the to_chars reference, on the limits of its fast path and on a dense sample of
// all 2^32 patterns (bench/render_exhaustive checks every one).
#include "render/amplitude_phase_render.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

#include "support/field_render_reference.h"

namespace {

std::string rendered(float amplitude, float phase) {
    char buffer[tides::amplitude_phase_columns + 8];
    char* end = tides::render_amplitude_phase(buffer, amplitude, phase);
    return std::string(buffer, static_cast<std::size_t>(end - buffer));
}

std::string reference(float amplitude, float phase) {
    std::string out;
    tides_reference::render_exponent(out, amplitude, 12, 5);
    out += "  ";
    tides_reference::render_fixed(out, phase, 8, 3);
    return out;
}

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();

TEST(RenderAmplitudePhase, Examples) {
    struct Case {
        float amplitude, phase;
        const char* expected;
    };
    const Case cases[] = {
        {0.012345678f, 123.456f, " 0.12346E-01   123.456"},
        {-0.012345678f, -123.456f, "-0.12346E-01  -123.456"},
        {9.999996f, 359.9996f, " 0.10000E+02   360.000"},       // both round up into a new digit
        {99999.5f, 9999.9995f, " 0.10000E+06  9999.999"},       // a tie to the even 10000
        {99998.5f, -999.9994f, " 0.99998E+05  -999.999"},       // a tie down to the even 8
        {1.0000001e-8f, -999.9996f, " 0.10000E-07  ********"},  // the smallest fast amplitude; too wide
        {9.99999e-9f, -999.9994f, " 0.10000E-07  -999.999"},    // below 10^-8: the fields' path
        {0.0f, -0.0f, " 0.00000E+00    -0.000"},
        {-0.0f, -0.0004f, "-0.00000E+00    -0.000"},
        {1e-40f, 0.0625f, " 0.99999E-40     0.062"},  // a tie to the even 2
        {inf, nan_value, "    Infinity       NaN"},
        {0.5f, 1e4f, " 0.50000E+00  ********"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rendered(c.amplitude, c.phase), c.expected) << c.amplitude << " " << c.phase;
        EXPECT_EQ(rendered(c.amplitude, c.phase), reference(c.amplitude, c.phase)) << c.amplitude << " " << c.phase;
    }
}

// Every 997th pattern as the amplitude and as the phase, each with partners on and off the fast
// path: 4.3 million pairs of each kind.
TEST(RenderAmplitudePhase, AgreesWithTheReferenceOnADenseSample) {
    const float partners[] = {0.25f, 359.9995f, -0.0f, 1e5f, nan_value, 3.0e-9f, -42.0625f};
    int disagreements = 0;
    for (std::uint64_t pattern = 0; pattern < (std::uint64_t{1} << 32); pattern += 997) {
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(pattern));
        const float partner = partners[pattern % std::size(partners)];
        for (const auto& [amplitude, phase] : {std::pair{value, partner}, std::pair{partner, value}}) {
            if (rendered(amplitude, phase) != reference(amplitude, phase) && ++disagreements <= 5) {
                ADD_FAILURE() << "pattern " << pattern << ": " << rendered(amplitude, phase) << " against "
                              << reference(amplitude, phase);
            }
        }
    }
    EXPECT_EQ(disagreements, 0);
}

}  // namespace
