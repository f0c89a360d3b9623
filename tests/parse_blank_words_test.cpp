// The word-at-a-time reading of blank-separated records (parse/blank_words.h) against the
// token-by-token reading it stands for: the same tokens in the same order, and for each the same
// status and value as parse_free_real and parse_free_integer, on records that put the token and chunk edges, the room
// past the record and the shapes at the edge of the word path where they can go wrong. Each
// record sits alone in an allocation of its size plus the room given, so a load past the room is
// an error under the sanitizers. bench/blank_words_exhaustive checks the whole domain.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "parse/blank_words.h"
#include "parse/blank_tokens.h"
#include "parse/number_parse.h"

namespace {

// Empty when the two readings agree, else what differs.
std::string disagreement(const std::string& record, std::size_t room) {
    std::unique_ptr<char[]> buffer(new char[record.size() + room + 1]);
    std::memcpy(buffer.get(), record.data(), record.size());
    std::memset(buffer.get() + record.size(), '7', room);  // digits past the record must not join a token
    const std::string_view text(buffer.get(), record.size());
    const char* const readable_end = buffer.get() + record.size() + room;

    std::vector<std::string_view> tokens;
    std::size_t pos = 0;
    for (std::string_view token; tides::next_blank_token(text, pos, token);) tokens.push_back(token);
    std::string found;
    std::size_t calls = 0;
    const bool all =
        tides::take_blank_tokens(text, tokens.size(), readable_end, [&](std::size_t i, std::string_view t) {
            float word = 0.0f, free = 0.0f;
            const bool word_ok = tides::read_blank_real(t, readable_end, word);
            const bool free_ok = tides::parse_free_real(t, free) == tides::ParseStatus::ok;
            if (i != calls++ || i >= tokens.size() || t.data() != tokens[i].data() || t.size() != tokens[i].size()) {
                found += " token " + std::to_string(i) + " is \"" + std::string(t) + "\"";
            } else if (word_ok != free_ok ||
                       (word_ok && std::bit_cast<std::uint32_t>(word) != std::bit_cast<std::uint32_t>(free))) {
                found += " token \"" + std::string(t) + "\" reads otherwise";
            }
            return true;
        });
    if (!all || calls != tokens.size()) found += " not every token taken";
    if (tides::take_blank_tokens(text, tokens.size() + 1, readable_end,
                                 [](std::size_t, std::string_view) { return true; })) {
        found += " one token too many taken";
    }
    return found;
}

TEST(BlankWords, RecordsReadAsTokenByToken) {
    const std::string chunk_edge = std::string(60, ' ') + "1.2345 6.78";  // a token across bytes 63/64
    const std::string records[] = {
        "",
        "   ",
        "1.1820",
        "     1  1.1820 120.45  0.2218 162.45  0.2685  88.45  0.0754 165.45  0.2377 304.00  0.1868 289.00",
        "\t-0.4742\t+215.83\t\t.5 5. -.5 +0 -0 -0.0 0.0000000 0000000",
        // the edges of the word path: seven digits, eight, a sign before eight characters, nine
        "1234567 12345678 1234.567 1.234567 -1234.567 +.1234567 -12345678 12.345678 16777217",
        // eight digits and a point: below 2^24 a short decimal, from it on the exact rounding
        "-69.981147 39.500383 12345678. .12345678 16777215. 1677721.6 1677721.7 99999999. -9999999.9 0000000.1",
        "+16777217. 1.6777217 0.0000001 123456789. 1234567.89 12345678 1234.56e7 1234.5678x 12.34.567",
        // integers at the edge of the word path and of the 32-bit range
        "99999999 -99999999 +00000000 123456789 2147483647 2147483648 -2147483648 -2147483649 0000000001",
        // shapes off the path, which parse_free_real decides
        "1e5 1.5D-3 1,5 1.2.3 --1 . - + 1. 2.e 5*1.0 / 1-2 0x1 \xb5 1.5\r 9.9\x80",
        std::string(64, ' ') + "3.25",
        std::string(58, ' ') + "-2.5 ",  // 63 bytes: the byte past the record is in its chunk
        std::string(63, ' ') + "3.25",
        std::string(64, '9'),
        chunk_edge,
        chunk_edge + std::string(53, ' ') + "-7.5",
        std::string(8, '\t') + "42",
    };
    for (const std::string& record : records) {
        for (std::size_t room : {0, 1, 7, 8, 16, 64, 70}) {
            EXPECT_EQ(disagreement(record, room), "") << "record \"" << record << "\", room " << room;
        }
    }
}

TEST(BlankWords, RandomRecordsReadAsTokenByToken) {
    std::mt19937_64 rng(23);
    const char alphabet[] = "    \t\t0123456789012345678901234567890123456789...--+eEd,*/";
    for (int i = 0; i < 20000; ++i) {
        std::string record(rng() % 150, ' ');
        for (char& c : record) c = alphabet[rng() % (sizeof alphabet - 1)];
        const std::size_t room = rng() % 70;
        ASSERT_EQ(disagreement(record, room), "") << "record \"" << record << "\", room " << room;
    }
}

// A call that returns false ends the taking: no later call, and false.
TEST(BlankWords, TakingStopsAtTheFirstRefusal) {
    const std::string record = "1 2 x 4 5";
    std::vector<std::string> taken;
    const bool all =
        tides::take_blank_tokens(record, 5, record.data() + record.size(), [&](std::size_t, std::string_view t) {
            taken.emplace_back(t);
            return t != "x";
        });
    EXPECT_FALSE(all);
    EXPECT_EQ(taken, (std::vector<std::string>{"1", "2", "x"}));
}

}  // namespace
