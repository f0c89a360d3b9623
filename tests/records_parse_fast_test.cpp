// The short-decimal path of the free-form real parser (an integer below 2^24 over a power of ten
// of at most 10, rounded once) against the exact conversion alone: on every number of the inputs
// the suite reads (the bundled example, the fuzz corpus), on numbers in the shapes the benchmark
// generator writes, and on the files of any run directories named in TIDES_PARSE_CHECK_DIRS
// (blank-separated, for the full benchmark case); and on a sample of the path's whole domain
// against std::from_chars.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "parse/number_parse.h"

namespace {

using tides::ParseStatus;

struct Agreement {
    long tokens = 0;
    long differing = 0;
    std::string first_difference;
};

void check_token(std::string_view token, Agreement& agreement) {
    float fast = 0.0f, exact = 0.0f;
    const ParseStatus fast_status = tides::parse_free_real(token, fast);
    const ParseStatus exact_status = tides::parse_free_real_exact(token, exact);
    ++agreement.tokens;
    if (fast_status != exact_status ||
        (fast_status == ParseStatus::ok && std::bit_cast<std::uint32_t>(fast) != std::bit_cast<std::uint32_t>(exact))) {
        if (agreement.differing++ == 0) agreement.first_difference = std::string(token);
    }
}

// Every run of characters between blanks, tabs, commas and line ends.
void check_text(std::string_view text, Agreement& agreement) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find_first_of(" \t,\r\n", at);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        if (stop > at) check_token(text.substr(at, stop - at), agreement);
        at = stop + 1;
    }
}

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ShortDecimals, EveryNumberOfTheInputsReadsAsTheExactParserReadsIt) {
    Agreement agreement;
    const std::filesystem::path source = TIDES_SOURCE_DIR;
    for (const char* name : {"tides.in", "coastdata.grd", "coastdata.tdb"})
        check_text(file_text(source / "examples" / name), agreement);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source / "fuzz" / "corpus")) {
        if (entry.is_regular_file()) check_text(file_text(entry.path()), agreement);
    }
    if (const char* dirs = std::getenv("TIDES_PARSE_CHECK_DIRS")) {
        std::istringstream list(dirs);
        for (std::string dir; list >> dir;) {
            for (const char* name : {"tides.in", "coastdata.grd", "coastdata.tdb"}) {
                check_text(file_text(std::filesystem::path(dir) / name), agreement);
            }
            std::printf("checked %s: %ld tokens so far\n", dir.c_str(), agreement.tokens);
        }
    }
    // The shapes of the benchmark case: amplitudes %7.4f, phases %6.2f, coordinates with 5 and 6
    // decimals, all signs.
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> amplitude(0.0, 3.0), phase(-360.0, 720.0), longitude(-75.0, 300.0);
    char text[64];
    for (int i = 0; i < 200000; ++i) {
        std::snprintf(text, sizeof text, "%7.4f", amplitude(rng));
        check_text(text, agreement);
        std::snprintf(text, sizeof text, "%6.2f", phase(rng));
        check_text(text, agreement);
        std::snprintf(text, sizeof text, i % 2 ? "%.5f" : "%.6f", longitude(rng));
        check_text(text, agreement);
    }
    EXPECT_GT(agreement.tokens, 600000);
    EXPECT_EQ(agreement.differing, 0) << "first: " << agreement.first_difference;
}

// Where the path gives up part-way (a digit that takes the integer to 2^24, an eleventh decimal,
// a character it does not take), the exact parser reads the token anew: same value, same status.
TEST(ShortDecimals, TokensThatLeaveThePathReadAsTheExactParserReadsThem) {
    const char* const tokens[] = {
        "16777215",
        "16777216",
        "16777217",
        "-16777216",
        "1677721.6",
        "167772.16",
        "1.6777216",
        "0.0000016777216",
        "-69.981147",
        "213.48726500",
        "0.1405189025E-03",
        "1.5e2",
        "1.5d2",
        "12345678901234567890123",
        "1.0000000000",
        "1.00000000000",
        "0.00000000001",
        "000000000000000000000000001.5",
        "0000000000000000000000.25",
        "1.2.3",
        "16777216x",
        "1677x",
        "-",
        "+",
        ".",
        "-.",
        "+.5",
        "5.",
        "-0.0",
        "1e",
        "--1",
        "99999999999999999999e-30",
    };
    Agreement agreement;
    for (const char* token : tokens) check_token(token, agreement);
    EXPECT_EQ(agreement.differing, 0) << "first: " << agreement.first_difference;
}

TEST(ShortDecimals, TheWholeDomainSampledReadsAsFromChars) {
    std::mt19937_64 rng(5);
    long checked = 0, differing = 0;
    std::string first_difference;
    auto check = [&](std::uint32_t w, int decimals, int leading_zeros, char sign, bool trailing_point) {
        std::string digits = std::to_string(w);
        if (static_cast<int>(digits.size()) <= decimals)
            digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
        digits.insert(0, static_cast<std::size_t>(leading_zeros), '0');
        if (decimals > 0) digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, '.');
        if (decimals == 0 && trailing_point) digits += '.';
        const std::string token = sign == 0 ? digits : std::string(1, sign) + digits;
        float parsed = 0.0f, expected = 0.0f;
        const ParseStatus status = tides::parse_free_real(token, parsed);
        const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), expected);
        if (sign == '-') expected = -expected;
        ++checked;
        if (status != ParseStatus::ok || result.ec != std::errc() ||
            std::bit_cast<std::uint32_t>(parsed) != std::bit_cast<std::uint32_t>(expected)) {
            if (differing++ == 0) first_difference = token;
        }
    };
    // The edges: the largest and smallest integers with every count of decimals.
    for (int decimals = 0; decimals <= 10; ++decimals) {
        for (std::uint32_t w : {0u, 1u, 9u, 10u, (1u << 24) - 2, (1u << 24) - 1, 9999999u, 10000000u}) {
            for (char sign : {'\0', '-', '+'}) check(w, decimals, 0, sign, false);
        }
    }
    // Integers of every length, about as many of each number of bits.
    std::uniform_int_distribution<int> bits(1, 24), decimals(0, 10), leading_zeros(0, 3), sign(0, 2), coin(0, 1);
    for (int i = 0; i < 2000000; ++i) {
        const int b = bits(rng);
        const std::uint32_t w = static_cast<std::uint32_t>(rng() & ((std::uint64_t{1} << b) - 1)) | (1u << (b - 1));
        check(w, decimals(rng), leading_zeros(rng), "\0-+"[sign(rng)], coin(rng) == 1);
    }
    EXPECT_EQ(differing, 0) << "of " << checked << "; first: " << first_difference;
}

}  // namespace
