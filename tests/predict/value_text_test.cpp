// The values of the CSV outputs against std::to_chars (fixed, 4 decimals, -0.0000 written
// 0.0000, a value that is not finite left blank), the oracle, over random values of every magnitude, every value next to a half of
// 0.0001 over a range of counts, and the cases where the integer path must stand aside.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "predict_tool/series_text.h"

namespace {

using tides::predict_tool::append_value;
using tides::predict_tool::append_value_by_integer;

std::string oracle(double value) {
    if (!std::isfinite(value)) return "";
    char text[400];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4).ptr;
    std::string s(text, end);
    return s == "-0.0000" ? "0.0000" : s;
}

std::string rendered(double value) {
    std::string s;
    append_value(s, value);
    return s;
}

// Checks a value and its neighbours a few ulps away on both sides; counts the integer path's
// decisions and checks each one too.
struct Checker {
    long decided = 0, checked = 0;
    void around(double v) {
        double up = v, down = v;
        for (int k = 0; k < 4; ++k) {
            one(up);
            one(down);
            up = std::nextafter(up, std::numeric_limits<double>::infinity());
            down = std::nextafter(down, -std::numeric_limits<double>::infinity());
        }
    }
    void one(double v) {
        ++checked;
        const std::string want = oracle(v);
        ASSERT_EQ(rendered(v), want) << "value " << v;
        std::string fast;
        if (append_value_by_integer(fast, v)) {
            ++decided;
            ASSERT_EQ(fast, want) << "value " << v;
        } else {
            ASSERT_TRUE(fast.empty());
        }
    }
};

TEST(ValueText, CasesAtZeroHalvesAndLimits) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0.0000"},
        {-0.0, "0.0000"},
        {-0.00004, "0.0000"},
        {0.00004, "0.0000"},
        {-0.00006, "-0.0001"},
        {0.00006, "0.0001"},
        {1.23456, "1.2346"},
        {-1.23454, "-1.2345"},
        {0.00015, "0.0001"},
        {0.00025, "0.0003"},
        {2.5e-5, "0.0000"},
        {-7.5e-5, "-0.0001"},
        {99999.99994, "99999.9999"},
        {99999.99996, "100000.0000"},
        {123456.78905, "123456.7891"},
        {-1e20, "-100000000000000000000.0000"},
        {5e-324, "0.0000"},
        {-5e-324, "0.0000"},
        {inf, ""},
        {-inf, ""},
        {std::nan(""), ""},
        // Exact ties (an odd count of 1/32), which to_chars rounds to even.
        {0.03125, "0.0312"},
        {-0.03125, "-0.0312"},
        {0.09375, "0.0938"},
        {1.15625, "1.1562"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rendered(c.value), c.text) << c.value;
        EXPECT_EQ(rendered(c.value), oracle(c.value)) << c.value;
    }
    // What the integer path leaves to the exact one: a product too near a half, a large
    // magnitude, a value that is no number.
    for (const double v : {0.03125, -0.09375, 0.00005, -0.00005, 1e5, -1e5, 1e300, inf, std::nan("")}) {
        std::string s;
        EXPECT_FALSE(append_value_by_integer(s, v)) << v;
    }
}

TEST(ValueText, EveryValueBesideAHalfOverARangeOfCounts) {
    // (k + 1/2) 10^-4 and its neighbours for the counts of -2 m to 2 m (the tides' range),
    // and every 997th count up to the integer path's limit.
    Checker check;
    for (std::int64_t k = -20000; k <= 20000; ++k) check.around((static_cast<double>(k) + 0.5) / 1e4);
    for (std::int64_t k = -1000000000; k <= 1000000000; k += 997 * 1001) {
        check.around((static_cast<double>(k) + 0.5) / 1e4);
        check.around(static_cast<double>(k) / 1e4);
    }
    for (std::int64_t j = -4000; j <= 4000; ++j) check.around((2.0 * static_cast<double>(j) + 1.0) / 32.0);
    for (const double limit : {1e5, -1e5}) check.around(limit);
    EXPECT_GT(check.decided, 0);  // both paths were taken
    EXPECT_LT(check.decided, check.checked);
}

TEST(ValueText, RandomValuesOfEveryMagnitude) {
    std::mt19937_64 random(20261220);
    std::uniform_real_distribution<double> tide(-20.0, 20.0);
    Checker check;
    for (int n = 0; n < 300000; ++n) check.one(tide(random));
    const long tide_decided = check.decided;
    EXPECT_GT(tide_decided, 299000);  // the integer path decides nearly every ordinary value
    for (int n = 0; n < 300000; ++n) {
        // Any bit pattern: every exponent, subnormals, infinities and NaNs included.
        const std::uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        check.one(v);
    }
    std::uniform_real_distribution<double> exponent(-12.0, 6.0);
    for (int n = 0; n < 300000; ++n) {
        const double v = std::pow(10.0, exponent(random));
        check.one(n % 2 ? v : -v);
    }
}

}  // namespace
