// Renderings of single values in fixed-width fields: Iw, Fw.d, Ew.d, Aw.
#include "render/field_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

using tides::render_exponent;
using tides::render_fixed;
using tides::render_integer;
using tides::render_text;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();
constexpr float flt_max = std::numeric_limits<float>::max();
constexpr float denorm_min = std::numeric_limits<float>::denorm_min();

// The renderer appends to the string it is given, so starting from an empty one leaves just the
// field to compare.
std::string fixed(float value, int width, int decimals) {
    std::string out;
    render_fixed(out, value, width, decimals);
    return out;
}

// Like fixed, but through render_exponent; digits counts the mantissa digits after "0.", so 5
// gives forms such as 0.12346E-02.
std::string exponent(float value, int width, int digits) {
    std::string out;
    render_exponent(out, value, width, digits);
    return out;
}

// --- Iw and Aw -------------------------------------------------------------------------------

struct IntegerCase {
    std::int32_t value;
    int width;
    const char* expected;
};

TEST(RecordsRenderInteger, RightJustifiedOrAsterisks) {
    const IntegerCase cases[] = {
        {0, 3, "  0"},
        {7, 8, "       7"},
        {-42, 8, "     -42"},
        {12345678, 8, "12345678"},   // exactly fills the field
        {-1234567, 8, "-1234567"},   // the sign takes the last free column
        {123456789, 8, "********"},  // one digit too many
        {-12345678, 8, "********"},  // digits fit, the sign does not
        {std::numeric_limits<std::int32_t>::min(), 11, "-2147483648"},
        {std::numeric_limits<std::int32_t>::max(), 12, "  2147483647"},
        {5, 1, "5"},
        {-5, 1, "*"},
    };
    for (const IntegerCase& c : cases) {
        std::string out = "prefix:";
        render_integer(out, c.value, c.width);
        EXPECT_EQ(out, std::string("prefix:") + c.expected) << "I" << c.width << " of " << c.value;
    }
}

// Text follows another rule than numbers: when too long it keeps its first width characters and
// shows no asterisks, so twelve letters in A10 lose the last two. Width 0 leaves nothing, and an
// empty text gives a field of blanks.
TEST(RecordsRenderText, PaddedOnTheLeftOrCut) {
    struct Case {
        const char* text;
        int width;
        const char* expected;
    };
    const Case cases[] = {
        {"M2", 10, "        M2"},
        {"M2        ", 10, "M2        "},  // trailing blanks are part of the text
        {"ABCDEFGHIJKL", 10, "ABCDEFGHIJ"},
        {"", 3, "   "},
        {"XYZ", 0, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        render_text(out, c.text, c.width);
        EXPECT_EQ(out, c.expected) << "A" << c.width << " of \"" << c.text << "\"";
    }
}

// --- Fw.d and Ew.d: examples and decisions ----------------------------------------------------

struct RealCase {
    float value;
    int width;
    // For Fw.d the digits after the point, for Ew.d the mantissa digits.
    int decimals;
    const char* expected;
};

TEST(RecordsRenderFixed, Examples) {
    const RealCase cases[] = {
        {45.5f, 8, 3, "  45.500"},
        {360.0f, 8, 3, " 360.000"},
        {0.0f, 8, 3, "   0.000"},
        {0.25f, 5, 2, " 0.25"},  // a 0 before the point
        {-0.5f, 6, 3, "-0.500"},
        {-123.456787f, 11, 6, "-123.456787"},  // fills all eleven columns
        {-1234.5f, 11, 6, "***********"},      // needs twelve
        {1234.5f, 11, 6, "1234.500000"},
        {12.0f, 4, 0, " 12."},  // no decimals: the point is still written
        {0.4f, 2, 0, "0."},
        {123.0f, 3, 0, "***"},
        {16777216.0f, 12, 1, "  16777216.0"},
    };
    for (const RealCase& c : cases) {
        EXPECT_EQ(fixed(c.value, c.width, c.decimals), c.expected)
            << "F" << c.width << "." << c.decimals << " of " << c.value;
    }
}

TEST(RecordsRenderFixed, TiesGoToEvenOnTheExactBinaryValue) {
    const RealCase cases[] = {
        {45.0625f, 8, 3, "  45.062"},  // exactly halfway: to the even 2
        {45.1875f, 8, 3, "  45.188"},  // exactly halfway: to the even 8
        {0.125f, 5, 2, " 0.12"},
        {0.375f, 5, 2, " 0.38"},
        {-0.125f, 5, 2, "-0.12"},
        {2.5f, 3, 0, " 2."},
        {3.5f, 3, 0, " 4."},
        {0.0078125f, 11, 6, "   0.007812"},   // 2^-7: to the even 2
        {-0.0234375f, 11, 6, "  -0.023438"},  // 3 * 2^-7: to the even 8
        // 0.135f is 0.13500000536441802978515625: above the midpoint, so it rounds up,
        // although the decimal text 0.135 would be a tie.
        {0.135f, 5, 2, " 0.14"},
        // 0.145f is 0.14499999582767486572265625: below the midpoint.
        {0.145f, 5, 2, " 0.14"},
    };
    for (const RealCase& c : cases) {
        EXPECT_EQ(fixed(c.value, c.width, c.decimals), c.expected)
            << "F" << c.width << "." << c.decimals << " of " << c.value;
    }
}

TEST(RecordsRenderFixed, NegativeValuesRoundingToZeroKeepTheirSign) {
    const RealCase cases[] = {
        {-0.0001f, 8, 3, "  -0.000"}, {-0.0f, 11, 6, "  -0.000000"},
        {-0.0f, 5, 0, "  -0."},       {-denorm_min, 8, 3, "  -0.000"},
        {0.0001f, 8, 3, "   0.000"},  {-0.0004f, 5, 3, "*****"},  // "-0.000" needs six columns
    };
    for (const RealCase& c : cases) {
        EXPECT_EQ(fixed(c.value, c.width, c.decimals), c.expected)
            << "F" << c.width << "." << c.decimals << " of " << c.value;
    }
}

TEST(RecordsRenderFixed, RoundingThatCarriesIntoANewDigit) {
    // 999.9996f is 999.99957275390625.
    const RealCase cases[] = {
        {999.9996f, 8, 3, "1000.000"},  // the carry just fits
        {999.9996f, 7, 3, "*******"},   // and here it does not
        {-999.9996f, 9, 3, "-1000.000"},
        {-999.9996f, 8, 3, "********"},
        {9999.999f, 8, 2, "10000.00"},  // 9999.9990234375
        {9999.999f, 7, 2, "*******"},
        {0.9996f, 5, 3, "1.000"},
        {-0.9996f, 5, 3, "*****"},
        {359.9999f, 8, 3, " 360.000"},
        // F11.6 at the ends of its four integer columns: the last float below 10^4, -1000 that
        // needs a twelfth column, and the float next to it.
        {9999.999f, 11, 6, "9999.999023"},
        {1.0e4f, 11, 6, "***********"},
        {-1000.0f, 11, 6, "***********"},
        {-999.99994f, 11, 6, "-999.999939"},
    };
    for (const RealCase& c : cases) {
        EXPECT_EQ(fixed(c.value, c.width, c.decimals), c.expected)
            << "F" << c.width << "." << c.decimals << " of " << c.value;
    }
}

// The largest float has 39 integer digits, so one decimal takes 39 + 1 + 1 = 41 columns and a
// field of 40 turns to asterisks. With no decimals the minus sign uses the column that the decimal
// gave up.
TEST(RecordsRenderFixed, TinyAndHugeFloats) {
    const RealCase cases[] = {
        {denorm_min, 8, 3, "   0.000"},
        {flt_max, 41, 1, "340282346638528859811704183484516925440.0"},
        {flt_max, 40, 1, "****************************************"},
        {-flt_max, 41, 0, "-340282346638528859811704183484516925440."},
        {1.0e-40f, 12, 10, "0.0000000000"},
    };
    for (const RealCase& c : cases) {
        EXPECT_EQ(fixed(c.value, c.width, c.decimals), c.expected)
            << "F" << c.width << "." << c.decimals << " of " << c.value;
    }
}

TEST(RecordsRenderFixed, WideFieldsHoldTheWholeRendering) {
    // A rendering that fits its field is written, however long: 39 integer digits, the point
    // and 30 decimals are 70 characters.
    std::string expected = "340282346638528859811704183484516925440." + std::string(30, '0');
    EXPECT_EQ(fixed(flt_max, 70, 30), expected);
    // The exact binary value of the smallest float has 149 decimals.
    char buffer[256];
    // The smallest float is 2^-149, so 150 decimals show it without rounding and end in one extra
    // 0. The text "0." plus 150 decimals is 152 characters, which printf pads with eight blanks to
    // the same 160 columns.
    std::snprintf(buffer, sizeof buffer, "%160.150f", static_cast<double>(denorm_min));
    EXPECT_EQ(fixed(denorm_min, 160, 150), buffer);
}

TEST(RecordsRenderExponent, Examples) {
    const RealCase cases[] = {
        {0.0012345678f, 12, 5, " 0.12346E-02"},
        {-0.0012345678f, 12, 5, "-0.12346E-02"},
        {0.0f, 12, 5, " 0.00000E+00"},
        {1.0e25f, 15, 6, "   0.100000E+26"},  // just below 1e25; the mantissa rounds up to 1
        {1.0f, 12, 5, " 0.10000E+01"},
        {0.1f, 12, 5, " 0.10000E+00"},
        {123456.0f, 12, 5, " 0.12346E+06"},
        {-2.5e-7f, 12, 3, "  -0.250E-06"},
        {0.0012345678f, 11, 5, "0.12346E-02"},   // the rendering exactly fills the field
        {-0.0012345678f, 11, 5, "***********"},  // one column short for the sign
    };
    for (const RealCase& c : cases) {
        EXPECT_EQ(exponent(c.value, c.width, c.decimals), c.expected)
            << "E" << c.width << "." << c.decimals << " of " << c.value;
    }
}

TEST(RecordsRenderExponent, RoundingReachingOneBumpsTheExponent) {
    const RealCase cases[] = {
        {9.999996f, 12, 5, " 0.10000E+02"},
        {-9.999996f, 12, 5, "-0.10000E+02"},
        {0.99999994f, 12, 5, " 0.10000E+01"},  // largest float below 1
        {9.99999e-11f, 12, 3, "   0.100E-09"},
        {99999.5f, 12, 5, " 0.10000E+06"},  // a tie, resolved upward to the even 10000
        {99998.5f, 12, 5, " 0.99998E+05"},  // a tie, resolved downward to the even 8
        {0.125f, 8, 2, "0.12E+00"},
        {0.375f, 8, 2, "0.38E+00"},
    };
    for (const RealCase& c : cases) {
        EXPECT_EQ(exponent(c.value, c.width, c.decimals), c.expected)
            << "E" << c.width << "." << c.decimals << " of " << c.value;
    }
}

// Normalised to 0.ddd, finite floats have exponents from -44 to +39, so two exponent digits are
// enough. Negative zero keeps its sign here too.
TEST(RecordsRenderExponent, ExtremeExponents) {
    const RealCase cases[] = {
        {denorm_min, 12, 5, " 0.14013E-44"},
        {-denorm_min, 12, 5, "-0.14013E-44"},
        {std::numeric_limits<float>::min(), 12, 5, " 0.11755E-37"},
        {flt_max, 12, 5, " 0.34028E+39"},
        {-flt_max, 15, 6, "  -0.340282E+39"},
        {-0.0f, 12, 5, "-0.00000E+00"},
    };
    for (const RealCase& c : cases) {
        EXPECT_EQ(exponent(c.value, c.width, c.decimals), c.expected)
            << "E" << c.width << "." << c.decimals << " of " << c.value;
    }
}

// Digits beyond the nine or so that identify a float must be those of its exact binary value, not
// zeros filled in after a shorter conversion.
TEST(RecordsRenderExponent, WideFieldsHoldTheWholeRendering) {
    // 60 mantissa digits take 66 characters; the field has 70.
    std::string expected = "    0.1" + std::string(59, '0') + "E+01";
    EXPECT_EQ(exponent(1.0f, 70, 60), expected);
    // The exact value of the largest float has 39 significant digits, then zeros.
    EXPECT_EQ(exponent(flt_max, 50, 44), "0.34028234663852885981170418348451692544000000E+39");
}

TEST(RecordsRenderNotFinite, WordsWhenTheyFitElseAsterisks) {
    struct Case {
        float value;
        int width;
        int decimals;
        const char* fixed;
        const char* exponent;
    };
    const Case cases[] = {
        {inf, 8, 3, "Infinity", "Infinity"},
        {-inf, 8, 3, "    -Inf", "    -Inf"},
        {inf, 12, 5, "    Infinity", "    Infinity"},
        {-inf, 12, 5, "   -Infinity", "   -Infinity"},
        {inf, 9, 2, " Infinity", " Infinity"},
        {-inf, 9, 2, "-Infinity", "-Infinity"},
        {inf, 3, 1, "Inf", "Inf"},
        {-inf, 3, 1, "***", "***"},
        {inf, 2, 0, "**", "**"},
        {nan_value, 8, 3, "     NaN", "     NaN"},
        {-nan_value, 8, 3, "     NaN", "     NaN"},
        {nan_value, 3, 1, "NaN", "NaN"},
        {nan_value, 2, 1, "**", "**"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fixed(c.value, c.width, c.decimals), c.fixed)
            << "F" << c.width << "." << c.decimals << " of " << c.value;
        EXPECT_EQ(exponent(c.value, c.width, c.decimals), c.exponent)
            << "E" << c.width << "." << c.decimals << " of " << c.value;
    }
}

// --- Cross-checks against the C library's exact conversions -----------------------------------

// A float of any sign with a magnitude spread over many decades, subnormals included.
float random_float(std::mt19937& engine) {
    // Of ten equally likely kinds, 0 gives raw bits, 1 a short decimal, and the other eight a
    // magnitude spread evenly over the decades.
    std::uniform_int_distribution<int> pick(0, 9);
    int kind = pick(engine);
    if (kind == 0) {  // any finite bit pattern
        for (;;) {
            std::uint32_t bits = std::uniform_int_distribution<std::uint32_t>()(engine);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            // Infinities and NaNs are drawn again, because printf spells them differently from the
            // renderers and they have their own test.
            if (std::isfinite(value)) return value;
        }
    }
    if (kind == 1) {  // a short decimal, so that ties and carries come up
        // For example, 125 units at scale 3 give 0.125, an exact tie at two decimals. Zero units
        // give a plain zero.
        int units = std::uniform_int_distribution<int>(-200000, 200000)(engine);
        int scale = std::uniform_int_distribution<int>(0, 5)(engine);
        return static_cast<float>(units) / std::pow(10.0f, static_cast<float>(scale));
    }
    // The exponent is drawn uniformly, not the value; otherwise nearly all values would fall into
    // the top decade or two.
    double magnitude = std::pow(10.0, std::uniform_real_distribution<double>(-8.0, 9.0)(engine));
    float value = static_cast<float>(magnitude);
    // The sign needs a fresh draw: kind is at least 2 here, so reusing it would favour positive
    // values.
    return pick(engine) < 5 ? -value : value;
}

std::string padded(const std::string& body, int width) {
    // This test comes first because the subtraction below is unsigned and would wrap round for a
    // body longer than the field.
    if (body.size() > static_cast<std::size_t>(width)) return std::string(static_cast<std::size_t>(width), '*');
    return std::string(static_cast<std::size_t>(width) - body.size(), ' ') + body;
}

// The fixed seed makes a failure repeatable. Widths start at 1, so many fields are too narrow and
// the asterisks are checked as well.
TEST(RecordsRenderFixed, AgreesWithPrintfOnRandomFloats) {
    std::mt19937 engine(20240611);
    for (int i = 0; i < 5000; ++i) {
        float value = random_float(engine);
        int decimals = std::uniform_int_distribution<int>(0, 9)(engine);
        int width = std::uniform_int_distribution<int>(1, 24)(engine);
        // Even 48 columns do not hold everything: the largest floats with nine decimals need 39 +
        // 1 + 9 = 49, or 50 with a sign, and must give asterisks.
        if (std::fabs(value) > 1e12f) width = 48;  // also check the long renderings
        char buffer[128];
        // The conversion to double is exact, so printf rounds the very value that the renderer
        // gets.
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(value));
        std::string body = buffer;
        // printf leaves out the point when there are no decimals, while Fw.0 writes it: "2"
        // becomes "2.".
        if (decimals == 0) body += '.';
        std::string expected = padded(body, width);
        ASSERT_EQ(fixed(value, width, decimals), expected)
            << "F" << width << "." << decimals << " of " << static_cast<double>(value);
    }
}

TEST(RecordsRenderExponent, AgreesWithPrintfOnRandomFloats) {
    std::mt19937 engine(7151);
    for (int i = 0; i < 5000; ++i) {
        float value = random_float(engine);
        int digits = std::uniform_int_distribution<int>(1, 9)(engine);
        // A positive value needs digits + 6 columns and a negative one digits + 7, so the range
        // runs from one column too few for either to a few blanks to spare.
        int width = std::uniform_int_distribution<int>(digits + 5, digits + 9)(engine);
        std::string body;
        // Zero needs its own branch: printf gives it exponent 0, and adding one as below would
        // yield E+01. Negative zero compares equal and comes here too.
        if (value == 0.0f) {
            body = "0." + std::string(static_cast<std::size_t>(digits), '0') + "E+00";
        } else {
            // d.ddddde+xx from printf: the mantissa digits are the same, the exponent one more.
            char buffer[64];
            // One digit stands before the point, so digits - 1 decimals give the wanted count of
            // significant digits. printf also settles a carry: 9.999996 at five digits is
            // 1.0000e+01, which turns into mantissa 10000 and exponent 2.
            std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, std::fabs(static_cast<double>(value)));
            std::string scientific = buffer;
            std::size_t e = scientific.find('e');
            std::string mantissa;
            for (char c : scientific.substr(0, e)) {
                if (c != '.') mantissa += c;
            }
            // Moving the point one place left raises the exponent by one: 1.2346e-03 becomes
            // 0.12346E-02.
            int power = std::atoi(scientific.c_str() + e + 1) + 1;
            char tail[16];
            // The sign is written separately from the absolute value, so that exponent 0 gets a
            // plus and %02d pads just the digits.
            std::snprintf(tail, sizeof tail, "E%c%02d", power < 0 ? '-' : '+', std::abs(power));
            body = "0." + mantissa + tail;
        }
        // signbit also sees the minus of -0.0f, which a comparison with zero would miss. Both
        // branches built the body without a sign, so it is added once.
        if (std::signbit(value)) body = "-" + body;
        ASSERT_EQ(exponent(value, width, digits), padded(body, width))
            << "E" << width << "." << digits << " of " << static_cast<double>(value);
    }
}

}  // namespace
