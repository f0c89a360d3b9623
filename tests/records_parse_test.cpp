// Parsing of numbers: the fields of fixed-column layouts and free-form integer and real values.
#include "parse/number_parse.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "render/field_render.h"

namespace {

using tides::parse_fixed_field;
using tides::parse_free_integer;
using tides::parse_free_real;
using tides::ParseStatus;

constexpr float flt_max = std::numeric_limits<float>::max();
constexpr float denorm_min = std::numeric_limits<float>::denorm_min();

std::string status_name(ParseStatus status) {
    switch (status) {
        case ParseStatus::ok: return "ok";
        case ParseStatus::bad_form: return "bad_form";
        case ParseStatus::out_of_range: return "out_of_range";
    }
    return "?";
}

// Floats compared bit for bit, so that -0 and +0 differ.
::testing::AssertionResult same_float(float got, float expected) {
    if (std::bit_cast<std::uint32_t>(got) == std::bit_cast<std::uint32_t>(expected)) {
        return ::testing::AssertionSuccess();
    }
    char text[96];
    std::snprintf(text, sizeof text, "got %a (%.9g), expected %a (%.9g)", static_cast<double>(got),
                  static_cast<double>(got), static_cast<double>(expected), static_cast<double>(expected));
    return ::testing::AssertionFailure() << text;
}

struct RealCase {
    const char* text;
    ParseStatus status;
    float value;  // when ok
};

constexpr ParseStatus ok = ParseStatus::ok;
constexpr ParseStatus bad = ParseStatus::bad_form;
constexpr ParseStatus range = ParseStatus::out_of_range;

// --- Fixed-column fields ----------------------------------------------------------------------

TEST(RecordsParseFixedField, ImpliedDecimalsAndBlanksInF11_7) {
    const RealCase cases[] = {
        {"        1.5", ok, 1.5f},
        {"         15", ok, 0.0000015f},  // no point: the last seven digits are decimals
        {"        1 5", ok, 0.0000015f},  // blanks inside are ignored
        {"1         5", ok, 0.0000015f},
        {"           ", ok, 0.0f},  // all blanks read 0
        {"", ok, 0.0f},
        {"   12345678", ok, 1.2345678f},
        {"  -12345678", ok, -1.2345678f},
        {"  123456789", ok, 12.3456789f},
        {" 1.5       ", ok, 1.5f},  // left-justified
        {" -  1 . 5  ", ok, -1.5f},
        {"       +.25", ok, 0.25f},
        {"         5.", ok, 5.0f},
        {"       -0.0", ok, -0.0f},
        {"          0", ok, 0.0f},
    };
    for (const RealCase& c : cases) {
        float value = -99.0f;
        ParseStatus status = parse_fixed_field(c.text, 7, value);
        ASSERT_EQ(status_name(status), status_name(c.status)) << "field \"" << c.text << "\"";
        EXPECT_TRUE(same_float(value, c.value)) << "field \"" << c.text << "\"";
    }
}

TEST(RecordsParseFixedField, Exponents) {
    const RealCase cases[] = {
        {"1.5E+3", ok, 1500.0f},      {"1.5e3", ok, 1500.0f},
        {"1.5D3", ok, 1500.0f},       {"1.5d-3", ok, 0.0015f},
        {"1.5+3", ok, 1500.0f},  // a sign directly followed by the exponent
        {"1.5-3", ok, 0.0015f},       {"-1.5-03", ok, -0.0015f},
        {" 1.5 E - 3 ", ok, 0.0015f},  // blanks ignored throughout
        {"15E2", ok, 0.00015f},        // no point: implied decimals apply to the mantissa
        {"15+2", ok, 0.00015f},       {"0.1405189026E-03", ok, 0.1405189026E-03f},
        {"1E0", ok, 0.0000001f},
    };
    for (const RealCase& c : cases) {
        float value = -99.0f;
        ParseStatus status = parse_fixed_field(c.text, 7, value);
        ASSERT_EQ(status_name(status), status_name(c.status)) << "field \"" << c.text << "\"";
        EXPECT_TRUE(same_float(value, c.value)) << "field \"" << c.text << "\"";
    }
}

TEST(RecordsParseFixedField, BadFormsAndRange) {
    const RealCase cases[] = {
        {"abc", bad, 0},
        {"1.2.3", bad, 0},
        {"+", bad, 0},
        {".", bad, 0},
        {"-.", bad, 0},
        {"1e", bad, 0},
        {"1.5e+", bad, 0},
        {"1.5+", bad, 0},
        {"E5", bad, 0},
        {"1.5x", bad, 0},
        {"--1", bad, 0},
        {"1.5e3.0", bad, 0},
        {"1,5", bad, 0},
        {"1.5e3e2", bad, 0},
        {"1.5+-3", bad, 0},
        {"inf", bad, 0},
        {"nan", bad, 0},
        {"0x10", bad, 0},
        {"1.5/", bad, 0},
        {"1.0e39", range, 0},
        {"-1.0e39", range, 0},
        {"1e46", range, 0},          // seven implied decimals: 1e39
        {"3.4028236e38", range, 0},  // beyond half a unit above the largest float
        {"1e999999999", range, 0},
    };
    for (const RealCase& c : cases) {
        float value = 0.0f;
        EXPECT_EQ(status_name(parse_fixed_field(c.text, 7, value)), status_name(c.status))
            << "field \"" << c.text << "\"";
    }
}

// --- Free-form values -------------------------------------------------------------------------

TEST(RecordsParseFreeReal, Forms) {
    const RealCase cases[] = {
        {"1.5", ok, 1.5f},
        {".5", ok, 0.5f},
        {"5.", ok, 5.0f},
        {"+7", ok, 7.0f},
        {"15", ok, 15.0f},  // no implied decimals in free form
        {"-2.5E-1", ok, -0.25f},
        {"1d2", ok, 100.0f},
        {"1D+2", ok, 100.0f},
        {"2.5e-0", ok, 2.5f},
        {"-0", ok, -0.0f},
        {"000000000000000000000000000000000123.5", ok, 123.5f},
        {"0.0e99", ok, 0.0f},  // zero stays zero under any exponent
        {"-0e-99999", ok, -0.0f},
        {"", bad, 0},
        {"+", bad, 0},
        {"-", bad, 0},
        {".", bad, 0},
        {"-.", bad, 0},
        {"1e", bad, 0},
        {"1e+", bad, 0},
        {"1.2.3", bad, 0},
        {"abc", bad, 0},
        {"inf", bad, 0},
        {"nan", bad, 0},
        {"1.5/", bad, 0},
        {"'1.5'", bad, 0},
        {"0x1p3", bad, 0},
        {"1e5x", bad, 0},
        {"e5", bad, 0},
        {"1.5+3", bad, 0},  // the sign-only exponent belongs to fixed fields
        {"1 5", bad, 0},
        {"1e39", range, 0},
        {"-3.5e38", range, 0},
        {"1e2147483648", range, 0},
    };
    for (const RealCase& c : cases) {
        float value = -99.0f;
        ParseStatus status = parse_free_real(c.text, value);
        ASSERT_EQ(status_name(status), status_name(c.status)) << "value \"" << c.text << "\"";
        if (c.status == ok) {
            EXPECT_TRUE(same_float(value, c.value)) << "value \"" << c.text << "\"";
        }
    }
}

TEST(RecordsParseFreeInteger, Forms) {
    struct Case {
        const char* text;
        ParseStatus status;
        std::int32_t value;
    };
    const Case cases[] = {
        {"0", ok, 0},
        {"-0", ok, 0},
        {"+17", ok, 17},
        {"007", ok, 7},
        {"2147483647", ok, 2147483647},
        {"-2147483648", ok, std::numeric_limits<std::int32_t>::min()},
        {"2147483648", range, 0},
        {"-2147483649", range, 0},
        {"99999999999999999999999", range, 0},
        {"999999999", ok, 999999999},  // the longest without a range to watch, and the first with one
        {"-999999999", ok, -999999999},
        {"1000000000", ok, 1000000000},
        {"0000000002147483647", ok, 2147483647},
        {"99999999x", bad, 0},
        {"-9999999/", bad, 0},
        {"12345:", bad, 0},
        {"", bad, 0},
        {"+", bad, 0},
        {"-", bad, 0},
        {"3.0", bad, 0},
        {"12x", bad, 0},
        {"1e3", bad, 0},
        {"--1", bad, 0},
        {"1-", bad, 0},
        {" 1", bad, 0},
        {"0x10", bad, 0},
    };
    for (const Case& c : cases) {
        std::int32_t value = -99;
        ParseStatus status = parse_free_integer(c.text, value);
        ASSERT_EQ(status_name(status), status_name(c.status)) << "value \"" << c.text << "\"";
        if (c.status == ok) {
            EXPECT_EQ(value, c.value) << "value \"" << c.text << "\"";
        }
    }
}

// --- Rounding to the nearest float ------------------------------------------------------------

// Both parsers give the same value for a text that is also a fixed field without implied decimals.
void expect_both_parse(const std::string& text, float expected) {
    float free_value = 0.0f;
    ASSERT_EQ(status_name(parse_free_real(text, free_value)), status_name(ok)) << text;
    EXPECT_TRUE(same_float(free_value, expected)) << "free-form \"" << text << "\"";
    float field_value = 0.0f;
    ASSERT_EQ(status_name(parse_fixed_field(text, 0, field_value)), status_name(ok)) << text;
    EXPECT_TRUE(same_float(field_value, expected)) << "field \"" << text << "\"";
}

TEST(RecordsParseExactness, NoDoubleRounding) {
    const float one_up = std::nextafter(1.0f, 2.0f);
    const float two_up = std::nextafter(one_up, 2.0f);
    struct Case {
        const char* text;
        float expected;
    };
    const Case cases[] = {
        // Just above the midpoint 1 + 2^-24; through a double it would become the midpoint and
        // then go to the even 1.0f.
        {"1.00000005960464477550", one_up},
        {"1.000000059604644775390625", 1.0f},  // the midpoint itself: to even
        {"1.000000059604644775390624", 1.0f},
        // Just below the midpoint 1 + 3 * 2^-24; through a double it would go up to the even one.
        {"1.00000017881393432616", one_up},
        {"1.000000178813934326171875", two_up},  // the midpoint itself: to even
        {"-123.456789", -123.456787f},
        {"179.999999", 180.0f},
        {"3.4028234e38", flt_max},
        {"3.40282356779733661637539395458142568447e38", flt_max},  // just below the overflow tie
        {"1e-45", denorm_min},
        {"7.1e-46", denorm_min},  // above half the smallest float
        {"7.006e-46", 0.0f},      // below it: underflow to zero is no failure
        {"-1e-50", -0.0f},
        {"1e-999999999", 0.0f},
        {"0.000000000000000000000000000000000000000000001401298464324817070923729583289916131280", denorm_min},
        {"1.1754942e-38", 1.1754942e-38f},  // a subnormal just below the smallest normal
    };
    for (const Case& c : cases) expect_both_parse(c.text, c.expected);

    float value = 0.0f;
    ASSERT_EQ(parse_free_real("-123.456789", value), ok);
    std::string out;
    tides::render_fixed(out, value, 11, 6);
    EXPECT_EQ(out, "-123.456787");
    out.clear();
    ASSERT_EQ(parse_free_real("179.999999", value), ok);
    tides::render_fixed(out, value, 11, 6);
    EXPECT_EQ(out, " 180.000000");
}

// The exact decimal expansion of a double as a mantissa "d.ddd" without trailing zeros (and
// without a point when no decimals remain) and an exponent "e-xx".
struct Decimal {
    std::string mantissa;
    std::string exponent;
};

Decimal exact_decimal(double value) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%.180e", value);
    std::string text = buffer;
    std::size_t e = text.find('e');
    Decimal d{text.substr(0, e), text.substr(e)};
    while (d.mantissa.back() == '0') d.mantissa.pop_back();
    if (d.mantissa.back() == '.') d.mantissa.pop_back();
    return d;
}

TEST(RecordsParseExactness, MidpointsOfRandomFloats) {
    // For a float f and the next float g, their midpoint reads as the one of the two with an
    // even significand, and the slightest step above or below it decides for g or f.
    std::mt19937 engine(31337);
    for (int i = 0; i < 3000; ++i) {
        std::uint32_t bits = std::uniform_int_distribution<std::uint32_t>(0, 0x7f7ffffe)(engine);
        if (i % 10 == 0) bits &= 0x007fffff;  // subnormals
        float f = std::bit_cast<float>(bits);
        float g = std::bit_cast<float>(bits + 1);
        double midpoint = (static_cast<double>(f) + static_cast<double>(g)) / 2;  // exact
        Decimal exact = exact_decimal(midpoint);
        std::string point = exact.mantissa.find('.') == std::string::npos ? "." : "";
        std::string tie = exact.mantissa + exact.exponent;
        std::string above = exact.mantissa + point + "0000001" + exact.exponent;
        std::string lowered = exact.mantissa;
        --lowered.back();  // the last digit is not 0
        std::string below = lowered + point + "9999999" + exact.exponent;
        float even = (bits & 1) == 0 ? f : g;
        bool negative = i % 2 == 1;
        auto sign = [&](float v) { return negative ? -v : v; };
        std::string prefix = negative ? "-" : "";
        expect_both_parse(prefix + tie, sign(even));
        expect_both_parse(prefix + above, sign(g));
        expect_both_parse(prefix + below, sign(f));
        if (HasFailure()) break;
    }
}

}  // namespace
