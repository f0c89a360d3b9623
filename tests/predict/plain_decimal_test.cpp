// The plain-decimal reader of table fields against std::from_chars, the oracle: every text it
// takes gives the same bits as from_chars over the whole text, on the forms tides.out and the
// database are written in, on random digit strings with every placement of the point and the
// exponent, and on the texts it must leave to from_chars.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "predict_tool/table_lines.h"

namespace {

using tides::predict_tool::fixed_field;
using tides::predict_tool::parse_plain_decimal;

// True when the reader takes the text; then it must agree with from_chars bit for bit.
bool agrees(const std::string& text) {
    double fast = 12345.0;
    if (!parse_plain_decimal(text, fast)) {
        EXPECT_EQ(fast, 12345.0) << text;
        return false;
    }
    double exact = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), exact);
    EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
    EXPECT_EQ(std::memcmp(&fast, &exact, sizeof fast), 0) << text << ": " << fast << " against " << exact;
    return true;
}

TEST(PlainDecimal, TakesTheWrittenFormsAndLeavesTheRest) {
    for (const char* text :
         {"0.13413E+01", "52.791", "-0.12345E-03", "0.0", "-0.0", "-0.00000E+00", "359.999", "1.0e-21",
          "9.99999999999999E+22", "0.00000000000001", "12345678901234.0e-5", "1.5E7", "0007.25", "1.0E+23"})
        EXPECT_TRUE(agrees(text)) << text;
    // Forms outside the plain one: from_chars (after the D and plus-sign fix-ups) decides.
    for (const char* text : {"",
                             "-",
                             "1.",
                             ".5",
                             "5",
                             "1e5",
                             "1.0E",
                             "1.0E+",
                             "1.0E-1234",
                             "1.0D+01",
                             "+1.0",
                             "1.0E+24",
                             "1.0e-22",
                             "0.000000000000001",
                             "1234567890123456.0",
                             "0.1234567890123456",
                             "1.0x",
                             "1..0",
                             "1.0E+0x",
                             "nan",
                             "inf",
                             "-1.0 "})
        EXPECT_FALSE(agrees(text)) << text;
}

TEST(PlainDecimal, RandomFieldsAgreeWithFromChars) {
    std::mt19937_64 random(1220);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    long taken = 0;
    char text[64];
    for (int n = 0; n < 200000; ++n) {
        // Values as the tables write them.
        const double v = (unit(random) - 0.5) * std::pow(10.0, static_cast<int>(unit(random) * 12) - 6);
        std::snprintf(text, sizeof text, "%.5E", v);
        taken += agrees(text);
        std::snprintf(text, sizeof text, "%.3f", v * 360);
        taken += agrees(text);
        std::snprintf(text, sizeof text, "%.14e", v);  // 15 digits: taken unless 10^e is too far
        agrees(text);
    }
    EXPECT_EQ(taken, 400000);
    for (int n = 0; n < 300000; ++n) {
        // Random digits around a point, with or without an exponent, near the limits of 15
        // digits and of 10^+-22.
        std::string s = random() % 2 ? "-" : "";
        const int whole = 1 + static_cast<int>(random() % 9), decimals = 1 + static_cast<int>(random() % 9);
        for (int d = 0; d < whole; ++d) s += static_cast<char>('0' + random() % 10);
        s += '.';
        for (int d = 0; d < decimals; ++d) s += static_cast<char>('0' + random() % 10);
        if (random() % 4 != 0) {
            s += random() % 2 ? 'E' : 'e';
            const int e = static_cast<int>(random() % 71) - 35;
            s += e < 0 ? "-" : (random() % 2 ? "+" : "");
            s += std::to_string(e < 0 ? -e : e);
        }
        agrees(s);
    }
}

TEST(PlainDecimal, FieldsReadTheSameEitherWay) {
    // A field of a line, blanks around it, through the plain reader and through the fix-ups.
    const struct {
        const char* line;
        double value;
    } cases[] = {
        {"   0.13413E+01  ", 1.3413}, {"  +0.5", 0.5}, {" 0.25D+01", 2.5}, {"-0.1d-01 ", -0.01}, {" 52.791", 52.791}};
    for (const auto& c : cases) {
        double v = 0;
        ASSERT_TRUE(fixed_field(c.line, {1, std::strlen(c.line)}, v)) << c.line;
        EXPECT_EQ(v, c.value) << c.line;
    }
    double v = 0;
    for (const char* bad : {"  1.0E+999", " 1.0 2.0", "   ", " 1.0E"})
        EXPECT_FALSE(fixed_field(bad, {1, std::strlen(bad)}, v)) << bad;
}

}  // namespace
