// The fast field renderers against the to_chars reference of support/field_render_reference:
// random bit patterns (so every binade comes up as often), random field shapes, and the values
// where a renderer can go wrong: ties at the last digit, values that round up into one more
// digit or the next exponent, the ends of each integer path, subnormals, the extremes and the
// values that are not finite. bench/render_exhaustive runs the same comparison on every float.
#include "render/field_render.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "render/render_support.h"
#include "support/field_render_reference.h"

namespace {

struct Shape {
    char kind;  // 'F' or 'E'
    int width;
    int decimals;
};

// The tool's four, then the edges of the integer paths (19 columns, 11 decimals, 7 digits) and
// shapes beyond them, and the odd ones: no decimals, no digits, fields too narrow for anything.
const Shape tool_shapes[] = {{'F', 11, 6}, {'F', 8, 3}, {'E', 12, 5}, {'E', 15, 6}};
const Shape other_shapes[] = {
    {'F', 19, 11}, {'F', 19, 0}, {'F', 20, 11}, {'F', 19, 12}, {'F', 24, 9},  {'F', 45, 2},  {'F', 5, 0},
    {'F', 1, 0},   {'F', 2, 0},  {'F', 3, 2},   {'F', 12, 10}, {'F', 30, 20}, {'E', 13, 7},  {'E', 14, 8},
    {'E', 7, 1},   {'E', 8, 1},  {'E', 6, 0},   {'E', 12, 0},  {'E', 9, 5},   {'E', 24, 17}, {'E', 10, 3},
};

std::string shape_name(const Shape& s) {
    return std::string(1, s.kind) + std::to_string(s.width) + "." + std::to_string(s.decimals);
}

// Each value in each shape, through the char* form and the std::string form; stops at the
// first disagreement of a shape so that one fault does not flood the report.
void expect_agreement(const std::vector<float>& values, const std::vector<Shape>& shapes) {
    for (const Shape& s : shapes) {
        std::string expected, appended;
        char buffer[64];
        for (float value : values) {
            expected.clear();
            appended.assign("<");
            char* end;
            if (s.kind == 'F') {
                tides_reference::render_fixed(expected, value, s.width, s.decimals);
                end = tides::render_fixed(buffer, value, s.width, s.decimals);
                tides::render_fixed(appended, value, s.width, s.decimals);
            } else {
                tides_reference::render_exponent(expected, value, s.width, s.decimals);
                end = tides::render_exponent(buffer, value, s.width, s.decimals);
                tides::render_exponent(appended, value, s.width, s.decimals);
            }
            std::string written(buffer, static_cast<std::size_t>(end - buffer));
            if (written != expected || appended != "<" + expected) {
                ADD_FAILURE() << shape_name(s) << " of " << value << " (0x" << std::hex
                              << std::bit_cast<std::uint32_t>(value) << std::dec << "): \"" << written << "\" and \""
                              << appended.substr(1) << "\", expected \"" << expected << "\"";
                break;
            }
        }
    }
}

std::vector<Shape> all_shapes() {
    std::vector<Shape> shapes(std::begin(tool_shapes), std::end(tool_shapes));
    shapes.insert(shapes.end(), std::begin(other_shapes), std::end(other_shapes));
    return shapes;
}

// `value` and its `count` neighbours on each side, both signs.
void add_with_neighbours(std::vector<float>& values, float value, int count) {
    float up = value, down = value;
    values.push_back(value);
    values.push_back(-value);
    for (int k = 0; k < count; ++k) {
        up = std::nextafter(up, std::numeric_limits<float>::infinity());
        down = std::nextafter(down, 0.0f);
        values.insert(values.end(), {up, -up, down, -down});
    }
}

TEST(RecordsRenderReference, RandomBitPatterns) {
    std::mt19937 engine(90210);
    std::uniform_int_distribution<std::uint32_t> bits;
    std::vector<float> values;
    for (int i = 0; i < 60000; ++i) values.push_back(std::bit_cast<float>(bits(engine)));
    expect_agreement(values, {std::begin(tool_shapes), std::end(tool_shapes)});
    values.resize(8000);
    expect_agreement(values, all_shapes());
}

// F11.6 has a path of its own for the values below 10^4 (every coordinate): every 997th pattern.
TEST(RecordsRenderReference, CoordinatesOnADenseSample) {
    std::vector<float> values;
    for (std::uint64_t pattern = 0; pattern < (std::uint64_t{1} << 32); pattern += 997) {
        values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(pattern)));
    }
    expect_agreement(values, {{'F', 11, 6}});
}

TEST(RecordsRenderReference, RandomShapes) {
    std::mt19937 engine(4711);
    std::uniform_int_distribution<std::uint32_t> bits;
    std::uniform_real_distribution<float> decade(-8.0f, 8.0f);
    for (int i = 0; i < 3000; ++i) {
        Shape s{i % 2 == 0 ? 'F' : 'E', std::uniform_int_distribution<int>(0, 30)(engine),
                std::uniform_int_distribution<int>(0, 14)(engine)};
        float value = i % 3 == 0 ? std::bit_cast<float>(bits(engine)) : std::pow(10.0f, decade(engine));
        expect_agreement({value, -value}, {s});
    }
}

// Ties at d decimals are the odd multiples of 2^-(d+1); the ones of E w.d lie at every scale.
TEST(RecordsRenderReference, TiesAtTheLastDigit) {
    std::vector<float> values;
    for (int d = 0; d <= 12; ++d) {
        float step = std::ldexp(1.0f, -(d + 1));
        for (int j = 0; j < 64; ++j) add_with_neighbours(values, static_cast<float>(2 * j + 1) * step, 1);
        for (int j : {1000, 4097, 99999, 1 << 20}) add_with_neighbours(values, static_cast<float>(2 * j + 1) * step, 1);
    }
    // m / 2 with m odd at 2..8 digits (ties of E w.d, exponent 0 and up), and their powers of 2.
    for (std::int32_t m : {15, 25, 125, 12345, 99995, 99999, 199999, 999999, 1234567, 9999999}) {
        for (int k = -1; k <= 40; k += 3) add_with_neighbours(values, std::ldexp(static_cast<float>(m), k), 1);
    }
    expect_agreement(values, all_shapes());
}

// Below each power of ten, rounding reaches the next one: more integer digits for Fw.d (and
// perhaps asterisks), mantissa 0.1 and the next exponent for Ew.d.
TEST(RecordsRenderReference, RoundingIntoTheNextPowerOfTen) {
    std::vector<float> values;
    for (int k = -45; k <= 38; ++k) {
        float power = std::pow(10.0f, static_cast<float>(k));
        add_with_neighbours(values, power, 3);
        for (int d = 1; d <= 8; ++d) {
            // 10^k (1 - 5 * 10^-(d+1)): the midpoint between 10^k and the d-digit value below.
            add_with_neighbours(values, power * (1.0f - 5.0f * std::pow(10.0f, -static_cast<float>(d + 1))), 3);
        }
    }
    expect_agreement(values, all_shapes());
}

TEST(RecordsRenderReference, ExtremesSubnormalsAndWords) {
    std::vector<float> values;
    for (std::uint32_t bits = 0; bits < 600; ++bits) values.push_back(std::bit_cast<float>(bits));
    for (std::uint32_t bits : {0x007fffffu, 0x00800000u, 0x00400000u, 0x7f7fffffu, 0x4b800000u, 0x5f000000u}) {
        add_with_neighbours(values, std::bit_cast<float>(bits), 4);
    }
    // Where the integer path of Fw.d changes from a shift to a product, and past 2^60.
    for (int k = 20; k <= 66; ++k) add_with_neighbours(values, std::ldexp(1.0f, k), 2);
    values.insert(values.end(), {-0.0f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                                 std::bit_cast<float>(0x7f800001u), std::bit_cast<float>(0xffc00001u)});
    std::vector<Shape> shapes = all_shapes();
    for (int width = 0; width <= 12; ++width) shapes.insert(shapes.end(), {{'F', width, 1}, {'E', width, 2}});
    expect_agreement(values, shapes);
}

// The eight-digit conversion divides each lane by multiplying with a reciprocal; every lane
// value, in either lane, gives its four digits.
TEST(RecordsRenderReference, EightDigitsOfEveryLaneValue) {
    if constexpr (std::endian::native != std::endian::little) GTEST_SKIP() << "little-endian words only";
    for (std::uint32_t lane = 0; lane < 10000; ++lane) {
        const std::uint32_t other = 9999 - lane;
        char expected[16];
        std::snprintf(expected, sizeof expected, "%04u%04u", lane, other);
        char written[8];
        const std::uint64_t word = tides::render::digits_of_lanes(lane | std::uint64_t{other} << 32);
        std::memcpy(written, &word, 8);
        ASSERT_EQ(std::string(written, 8), expected);
        const std::uint64_t combined = tides::render::eight_digits(lane * 10000 + other);
        ASSERT_EQ(combined, word) << lane;
    }
}

TEST(RecordsRenderReference, Integers) {
    std::vector<std::int32_t> values;
    std::mt19937 engine(31337);
    for (int i = 0; i < 20000; ++i) values.push_back(static_cast<std::int32_t>(engine()));
    for (std::int64_t base = 1; base <= std::numeric_limits<std::int32_t>::max(); base *= 10) {
        for (std::int64_t d = -1; d <= 1; ++d)
            values.insert(values.end(), {static_cast<std::int32_t>(base + d), static_cast<std::int32_t>(-(base + d))});
    }
    values.insert(values.end(),
                  {0, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()});
    for (int width : {0, 1, 2, 8, 10, 11, 12, 20}) {
        for (std::int32_t value : values) {
            std::string expected, appended = "<";
            char buffer[32];
            tides_reference::render_integer(expected, value, width);
            char* end = tides::render_integer(buffer, value, width);
            tides::render_integer(appended, value, width);
            ASSERT_EQ(std::string(buffer, static_cast<std::size_t>(end - buffer)), expected)
                << "I" << width << " of " << value;
            ASSERT_EQ(appended, "<" + expected) << "I" << width << " of " << value;
        }
    }
}

}  // namespace
