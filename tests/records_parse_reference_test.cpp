// Reading reals against exact references: glibc strtof, correctly rounded for any length, and
// the big-integer conversion of support/exact_float. Hard cases one by one (ties, the ends of
// the float range, inputs of millions of digits), then a few hundred thousand generated texts,
// many of them next to a rounding boundary. Also checks the power-of-ten table bracket by
// bracket, and that no parse allocates.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "parse/number_parse.h"
#include "parse/power_of_ten.h"
#include "support/allocation_count.h"
#include "support/exact_float.h"

namespace {

using tides::parse_fixed_field;
using tides::parse_free_real;
using tides::ParseStatus;
using tides_test::exact_float;
using tides_test::exact_float_of_text;
using tides_test::ExactFloat;

// A status and, when ok, the bits of the value, so that -0 and +0 differ; cheap to compare, and
// printed in full only when a comparison fails.
struct Outcome {
    ParseStatus status = ParseStatus::ok;
    std::uint32_t bits = 0;
    bool operator==(const Outcome&) const = default;
};

Outcome outcome(ParseStatus status, float value) {
    return {status, status == ParseStatus::ok ? std::bit_cast<std::uint32_t>(value) : 0};
}
Outcome outcome(const ExactFloat& f) {
    return outcome(f.out_of_range ? ParseStatus::out_of_range : ParseStatus::ok, f.value);
}

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    if (o.status == ParseStatus::bad_form) return out << "bad_form";
    if (o.status == ParseStatus::out_of_range) return out << "out_of_range";
    char text[64];
    std::snprintf(text, sizeof text, "%a (%08x)", static_cast<double>(std::bit_cast<float>(o.bits)), o.bits);
    return out << text;
}

// strtof on a free-form text, D exponents written as e.
ExactFloat by_strtof(std::string text) {
    for (char& c : text) {
        if (c == 'D' || c == 'd') c = 'e';
    }
    char* end = nullptr;
    float value = std::strtof(text.c_str(), &end);
    EXPECT_EQ(*end, '\0') << text.substr(0, 80);
    if (std::isinf(value)) return {true, 0.0f};
    return {false, value};
}

Outcome parsed_free(const std::string& text) {
    float value = 0.0f;
    ParseStatus status = parse_free_real(text, value);
    return outcome(status, value);
}
Outcome parsed_fixed(const std::string& text, int decimals) {
    float value = 0.0f;
    ParseStatus status = parse_fixed_field(text, decimals, value);
    return outcome(status, value);
}

std::string zeros(std::size_t n) { return std::string(n, '0'); }

TEST(RecordsParseReference, PowerTableBracketsEveryPower) {
    for (int q = tides::min_power_of_ten; q <= tides::max_power_of_ten; ++q) {
        const tides::PowerOfTen& p = tides::powers_of_ten[q - tides::min_power_of_ten];
        int low = tides_test::compare_with_power_of_ten(p.mantissa, p.exponent, q);
        EXPECT_TRUE(p.exact ? low == 0 : low < 0) << "10^" << q;
        if (!p.exact) {
            EXPECT_GT(tides_test::compare_with_power_of_ten(p.mantissa + 1, p.exponent, q), 0) << "10^" << q;
        }
    }
}

// The numbers of millions of digits, whose value a saturated exponent or a cut digit string
// would lose, with the value they must give.
TEST(RecordsParseReference, MillionsOfDigits) {
    const float one_up = std::nextafter(1.0f, 2.0f);
    struct Case {
        std::string text;
        ParseStatus status;
        float value;
    };
    const Case cases[] = {
        {"0." + zeros(10'000'000) + "25e10000000", ParseStatus::ok, 0.25f},
        {"-0." + zeros(10'000'000) + "25D+10000000", ParseStatus::ok, -0.25f},
        {"0." + zeros(1'000'000) + "1e1000000000", ParseStatus::out_of_range, 0.0f},
        {"1" + zeros(1'000'001) + "e-1000000000", ParseStatus::ok, 0.0f},
        {"-1" + zeros(1'000'001) + "e-1000000000", ParseStatus::ok, -0.0f},
        {"25" + zeros(1'000'000) + "e-1000000", ParseStatus::ok, 25.0f},
        {"34" + zeros(1'000'000) + "e-999963", ParseStatus::ok, 3.4e38f},
        {"35" + zeros(1'000'000) + "e-999963", ParseStatus::out_of_range, 0.0f},
        {"0." + zeros(1'000'000) + "14e999956", ParseStatus::ok, std::numeric_limits<float>::denorm_min()},
        // The midpoint 1 + 2^-24 goes to the even 1 unless a digit a million places on is not 0.
        {"1.000000059604644775390625" + zeros(1'000'000), ParseStatus::ok, 1.0f},
        {"1.000000059604644775390625" + zeros(1'000'000) + "1", ParseStatus::ok, one_up},
        {"00000000000000000000000000000000000000000000000000001.5", ParseStatus::ok, 1.5f},
    };
    for (const Case& c : cases) {
        std::string shown = c.text.substr(0, 40) + "..." + c.text.substr(c.text.size() - 16);
        EXPECT_EQ(parsed_free(c.text), outcome(c.status, c.value)) << shown;
        EXPECT_EQ(parsed_fixed(c.text, 0), outcome(c.status, c.value)) << shown;
        EXPECT_EQ(outcome(by_strtof(c.text)), outcome(c.status, c.value)) << shown;
    }
}

// Each text read as free-form and as fixed fields (with 5 implied decimals, and spaced out with
// none) against the reference, which strtof checks in turn; then fields only a fixed layout has.
TEST(RecordsParseReference, HardCases) {
    const std::vector<std::string> texts = {
        // Ties between floats and their neighbours either side.
        "16777217",
        "16777218",
        "16777219",
        "16777216.99999999999999",
        "16777217.00000000000001",
        "8388608.5",
        "8388609.5",
        "1.000000059604644775390625",
        "1.000000178813934326171875",
        "2.98023223876953125e-8",
        "0.000000059604644775390625",
        "4294967808",
        "4294967807",
        "1152921573326323712",
        "1152921573326323711",
        "1152921573326323713",
        // The largest float, the overflow threshold (a tie, which goes up) and either side of it.
        "3.40282346638528859811704183484516925440e38",
        "340282346638528859811704183484516925440",
        "340282356779733661637539395458142568448",
        "340282356779733661637539395458142568447",
        "340282356779733661637539395458142568447.9999999999999999999999",
        "3.4028235677973366e38",
        "3.4028235677973367e38",
        "-3.4028235677973362e+38",
        // The smallest normal, the largest subnormal, the smallest subnormal and half of it.
        "1.17549435082228750796873653722224568e-38",
        "1.17549421069244107548702944484928734e-38",
        "1.401298464324817070923729583289916131280e-45",
        "1.4e-45",
        "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625e-"
        "46",
        "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015626e-"
        "46",
        "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015624e-"
        "46",
        "2.1019476964872256063855943749348741969203929128147736576356024258346866240e-45",
        "-7.1e-46",
        // Typical values and the forms they come in.
        "-69.72413",
        "0.1405189025E-03",
        "0.1405189025D-03",
        "213.48726500",
        "12345",
        "0.7292115000d-04",
        "1.0000000",
        "352.1",
        "+.5",
        "5.",
        "-0.00000000",
        "000000000000000000000000123.25e-2",
        "9999999999999999999",
        "99999999999999999999",
        "1844674407370955161.5",
        "0.00000000000000000000000000001",
        "123456789012345678901234567890e-20",
        "1e38",
        "1e-38",
        "1D10",
        "1d11",
        "16777216e10",
        "16777217e-10",
    };
    for (const std::string& text : texts) {
        ExactFloat reference = exact_float_of_text(text);
        EXPECT_EQ(outcome(by_strtof(text)), outcome(reference)) << "strtof and reference on " << text;
        EXPECT_EQ(parsed_free(text), outcome(reference)) << "free-form " << text;
        EXPECT_EQ(parsed_fixed(text, 5), outcome(exact_float_of_text(text, 5))) << "field " << text;
        // The same text spaced out as a fixed field without implied decimals.
        std::string spaced;
        for (char c : text) {
            spaced += c;
            if (spaced.size() % 3 == 0) spaced += ' ';
        }
        EXPECT_EQ(parsed_fixed("  " + spaced, 0), outcome(reference)) << "field \"  " << spaced << "\"";
    }
    // Fixed fields with implied decimals and a sign-only exponent, which strtof does not read.
    const std::pair<const char*, int> fields[] = {
        {"  16777217", 1},
        {"  1 6 7 7 7 2 1 7", 0},
        {"      3402823567797336+22", 15},
        {"5-46", 0},
        {"    7006492321624085354618647916449580656401309709382578858785341419448955413429303-125", 0},
        {" 1405189025-03", 10},
        {"-1405189025 - 3", 10},
        {"        15", 46},
        {"       1", 45},
    };
    for (const auto& [field, decimals] : fields) {
        EXPECT_EQ(parsed_fixed(field, decimals), outcome(exact_float_of_text(field, decimals)))
            << "field \"" << field << "\" with " << decimals << " decimals";
    }
}

// A decimal number as significant digits and a power of ten: value = digits x 10^exponent.
struct Decimal {
    std::string digits;
    std::int64_t exponent = 0;
};

// Near a float or a midpoint between two: the decimal expansion of the boundary (a double holds
// it exactly) to 49 digits, cut to `count` digits, then nudged down, left, or nudged up by one in
// its last digit. Any text will do for the comparison; this one lies where rounding is hardest.
Decimal near_boundary(std::mt19937_64& engine, int count) {
    std::uint32_t bits = std::uniform_int_distribution<std::uint32_t>(0, 0x7f7ffffe)(engine);
    if (engine() % 8 == 0) bits &= 0x00ffffff;  // subnormals and the lowest normals
    double boundary = std::bit_cast<float>(bits);
    if (engine() % 2 == 0) boundary = (boundary + std::bit_cast<float>(bits + 1)) / 2;
    if (boundary == 0) boundary = std::numeric_limits<float>::denorm_min() / 2.0;
    if (engine() % 64 == 0) boundary = (std::numeric_limits<float>::max() + 0x1p128) / 2;  // overflow
    char text[64];
    std::snprintf(text, sizeof text, "%.48e", boundary);  // d.ddd...e±xx
    std::string all = std::string(1, text[0]) + std::string(text + 2, 48);
    Decimal d{all.substr(0, static_cast<std::size_t>(count)), std::atoll(text + 51) - count + 1};
    int nudge = static_cast<int>(engine() % 3) - 1;  // the first digit is not 0: no borrow out
    std::size_t i = d.digits.size();
    for (; nudge != 0 && i-- > 0;) {
        char& c = d.digits[i];
        if (nudge > 0 ? c != '9' : c != '0') {
            c = static_cast<char>(c + nudge);
            break;
        }
        c = nudge > 0 ? '0' : '9';
    }
    if (nudge > 0 && i == static_cast<std::size_t>(-1)) d.digits.insert(0, "1");  // 99 + 1 = 100
    return d;
}

// Random digits (sometimes with leading zeros) of a random magnitude about the float range.
Decimal random_decimal(std::mt19937_64& engine, int count) {
    Decimal d;
    for (int i = 0; i < count; ++i) d.digits += static_cast<char>('0' + engine() % 10);
    int magnitude = static_cast<int>(engine() % 92) - 49;  // value below 10^magnitude
    d.exponent = magnitude - count;
    return d;
}

// The decimal written out with a random sign, point, exponent letter and leading zeros.
std::string free_form_text(std::mt19937_64& engine, const Decimal& d) {
    std::string text = engine() % 2 == 0 ? "" : (engine() % 2 == 0 ? "-" : "+");
    if (engine() % 8 == 0) text += zeros(engine() % 4);
    std::size_t point = engine() % (d.digits.size() + 2);  // digits.size() + 1: no point
    std::int64_t exponent = d.exponent;
    if (point <= d.digits.size()) {
        text += d.digits.substr(0, point) + "." + d.digits.substr(point);
        exponent += static_cast<std::int64_t>(d.digits.size() - point);
    } else {
        text += d.digits;
    }
    if (exponent != 0 || engine() % 2 == 0) {
        text += "EeDd"[engine() % 4];
        if (exponent >= 0 && engine() % 2 == 0) text += '+';
        text += std::to_string(exponent);
    }
    return text;
}

TEST(RecordsParseReference, GeneratedDecimalsAgainstStrtof) {
    std::mt19937_64 engine(20261220);
    for (int i = 0; i < 300000 && !HasFailure(); ++i) {
        int count = 1 + static_cast<int>(engine() % 40);
        Decimal d = i % 2 == 0 ? near_boundary(engine, count) : random_decimal(engine, count);
        std::string text = free_form_text(engine, d);
        EXPECT_EQ(parsed_free(text), outcome(by_strtof(text))) << text;
        std::string plain = d.digits + "e" + std::to_string(d.exponent);
        if (i % 4 == 0) {
            // The same digits as a fixed field without a point: the implied decimals move the
            // exponent, and a sign alone may start it.
            int decimals = static_cast<int>(engine() % 12);
            std::int64_t exponent = d.exponent + decimals;
            std::string field =
                " " + d.digits.substr(0, 3) + " " + d.digits.substr(std::min<std::size_t>(3, d.digits.size()));
            field += (exponent < 0 ? "-" : "+") + std::to_string(exponent < 0 ? -exponent : exponent) + " ";
            EXPECT_EQ(parsed_fixed(field, decimals), outcome(by_strtof(plain)))
                << "field \"" << field << "\", " << decimals;
        }
        if (i % 16 == 0) {
            EXPECT_EQ(outcome(exact_float(false, d.digits, d.exponent)), outcome(by_strtof(plain)))
                << "reference on " << plain;
        }
    }
}

TEST(RecordsParseReference, NoParseAllocates) {
    const std::vector<std::string> texts = {
        "-69.72413",
        "0.1405189025E-03",
        "213.48726500",
        "1.000000059604644775390625",
        "0." + zeros(1'000'000) + "25e1000000",
        "1" + zeros(100'000) + "1e-100000",
        std::string(300, '7') + "e-300",
        " 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 - 3 0 ",
    };
    long before = tides_test::allocation_count();
    float sum = 0.0f;
    for (const std::string& text : texts) {
        float value = 0.0f;
        if (parse_free_real(text, value) == ParseStatus::ok) sum += value;
        if (parse_fixed_field(text, 7, value) == ParseStatus::ok) sum += value;
    }
    EXPECT_EQ(tides_test::allocation_count() - before, 0);
    EXPECT_TRUE(std::isfinite(sum));
}

}  // namespace
