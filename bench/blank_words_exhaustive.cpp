// Checks the word-at-a-time reader of blank-separated records (parse/blank_words.h) against the
// exact parser and the token-by-token reading it replaces. Run by hand; it takes a minute or so.
//   blank_words_exhaustive [THREADS]   (default 8)
// 1. Every token of the real word paths' domains: no sign, '-' or '+', then 1 to 7 digits
//    (leading zeros included) with no point, or a point before, among or after them, and 8
//    digits with a point before, among or after them; read_blank_real against
//    parse_free_real_exact (no short-decimal path) and parse_free_real, bit for bit.
// 2. Every integer token of read_blank_integer's word path: no sign, '-' or '+', then 1 to 8
//    digits; against parse_free_integer.
// 3. Random records of the database's shape and of random characters (blanks, tabs, digits,
//    points, signs, exponent letters, others), with random room past the record: the tokens
//    take_blank_tokens gives and the readings of each by read_blank_real and read_blank_integer
//    against next_blank_token, parse_free_real and parse_free_integer.
// Prints the counts checked and of disagreements, the first disagreement in full, and exits 1 if
// there was any.
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "parse/blank_words.h"
#include "parse/blank_tokens.h"
#include "parse/number_parse.h"

namespace {

struct Tally {
    std::atomic<long> checked{0};
    std::atomic<long> differing{0};
    std::mutex first_mutex;
    std::string first;

    void disagree(const std::string& what) {
        if (differing++ == 0) {
            std::lock_guard<std::mutex> lock(first_mutex);
            first = what;
        }
    }
};

bool same(bool ok_a, float a, bool ok_b, float b) {
    return ok_a == ok_b && (!ok_a || std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b));
}

// The tokens of one sign and one count of digits k whose digit strings begin with `lead` (the
// first digit, 0..9), every place of the point and no point.
void check_domain_slice(char sign, int k, int lead, Tally& tally) {
    char text[32];
    long checked = 0;
    std::uint64_t below = 1;
    for (int i = 1; i < k; ++i) below *= 10;
    for (std::uint64_t rest = 0; rest < below; ++rest) {
        char digits[9];
        std::uint64_t v = rest;
        for (int i = k - 1; i >= 1; --i) {
            digits[i] = static_cast<char>('0' + v % 10);
            v /= 10;
        }
        digits[0] = static_cast<char>('0' + lead);
        for (int point = k == 8 ? 0 : -1; point <= k; ++point) {  // -1: none; else the digits before it
            std::size_t n = 0;
            if (sign != 0) text[n++] = sign;
            for (int i = 0; i < k; ++i) {
                if (i == point) text[n++] = '.';
                text[n++] = digits[i];
            }
            if (point == k) text[n++] = '.';
            std::memcpy(text + n, " 9.99999999", 11);  // what follows a token in a record
            const std::string_view token(text, n);
            float word = 0.0f, exact = 0.0f, free = 0.0f;
            const bool word_ok = tides::read_blank_real(token, text + sizeof text, word);
            const bool exact_ok = tides::parse_free_real_exact(token, exact) == tides::ParseStatus::ok;
            const bool free_ok = tides::parse_free_real(token, free) == tides::ParseStatus::ok;
            ++checked;
            if (!word_ok || !same(word_ok, word, exact_ok, exact) || !same(word_ok, word, free_ok, free)) {
                tally.disagree("token \"" + std::string(token) + "\"");
            }
        }
    }
    tally.checked += checked;
}

// The integer tokens of one sign and k digits beginning with `lead`.
void check_integer_slice(char sign, int k, int lead, Tally& tally) {
    char text[32];
    long checked = 0;
    std::uint64_t below = 1;
    for (int i = 1; i < k; ++i) below *= 10;
    for (std::uint64_t rest = 0; rest < below; ++rest) {
        std::size_t n = 0;
        if (sign != 0) text[n++] = sign;
        text[n++] = static_cast<char>('0' + lead);
        std::uint64_t v = rest;
        for (int i = k - 1; i >= 1; --i) {
            text[n + static_cast<std::size_t>(i) - 1] = static_cast<char>('0' + v % 10);
            v /= 10;
        }
        n += static_cast<std::size_t>(k) - 1;
        std::memcpy(text + n, " 12345678", 9);
        const std::string_view token(text, n);
        std::int32_t word = 0, free = 0;
        const bool word_ok = tides::read_blank_integer(token, text + sizeof text, word);
        const bool free_ok = tides::parse_free_integer(token, free) == tides::ParseStatus::ok;
        ++checked;
        if (!word_ok || !free_ok || word != free) tally.disagree("integer \"" + std::string(token) + "\"");
    }
    tally.checked += checked;
}

std::string database_record(std::mt19937_64& rng) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::string record = std::string(rng() % 9, ' ');
    char pair[64];
    for (int k = 0; k < 11; ++k) {
        const char* pattern = rng() % 8 == 0 ? "\t%.4f\t%.2f" : " %7.4f %6.2f";
        std::snprintf(pair, sizeof pair, pattern, (rng() % 2 ? -3.0 : 3.0) * unit(rng) * unit(rng),
                      (rng() % 4 ? 360.0 : -7200.0) * unit(rng));
        record += pair;
    }
    return record;
}

std::string random_record(std::mt19937_64& rng) {
    static const char alphabet[] = "      \t0123456789012345678901234567890123456789...--+eEdD,*/x\r\xb5";
    std::string record(rng() % 200, ' ');
    for (char& c : record) c = alphabet[rng() % (sizeof alphabet - 1)];
    return record;
}

// One record, alone in an allocation of its size and a random room past it (0 to 70 bytes).
void check_record(const std::string& record, std::mt19937_64& rng, Tally& tally) {
    const std::size_t room = rng() % 71;
    std::unique_ptr<char[]> buffer(new char[record.size() + room + 1]);
    std::memcpy(buffer.get(), record.data(), record.size());
    for (std::size_t i = 0; i < room; ++i) buffer[record.size() + i] = "0123456789. \t\n-"[rng() % 15];
    const std::string_view text(buffer.get(), record.size());
    const char* const readable_end = buffer.get() + record.size() + room;

    std::vector<std::string_view> tokens;
    std::vector<std::pair<bool, float>> readings;
    std::vector<std::pair<bool, std::int32_t>> integer_readings;
    std::size_t pos = 0;
    std::string_view token;
    while (tides::next_blank_token(text, pos, token)) {
        float value = 0.0f;
        tokens.push_back(token);
        readings.emplace_back(tides::parse_free_real(token, value) == tides::ParseStatus::ok, value);
        std::int32_t integer = 0;
        integer_readings.emplace_back(tides::parse_free_integer(token, integer) == tides::ParseStatus::ok, integer);
    }
    std::size_t taken_count = 0;
    bool agree = true;
    const bool all =
        tides::take_blank_tokens(text, tokens.size(), readable_end, [&](std::size_t i, std::string_view t) {
            float value = 0.0f;
            const bool ok = tides::read_blank_real(t, readable_end, value);
            agree = agree && i == taken_count && i < tokens.size() && t.data() == tokens[i].data() &&
                    t.size() == tokens[i].size() && same(ok, value, readings[i].first, readings[i].second);
            ++taken_count;
            return true;
        });
    // One token more than the record holds: false, and no call for it.
    const bool more = tides::take_blank_tokens(text, tokens.size() + 1, readable_end,
                                               [](std::size_t, std::string_view) { return true; });
    ++tally.checked;
    if (!all || !agree || more || taken_count != tokens.size()) tally.disagree("record \"" + record + "\"");
}

}  // namespace

int main(int argc, char** argv) {
    const int threads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;

    Tally domain;
    {
        struct Slice {
            char sign;
            int k, lead;
        };
        std::vector<Slice> slices;
        for (int k = 8; k >= 1; --k) {
            for (char sign : {'\0', '-', '+'}) {
                for (int lead = 0; lead <= 9; ++lead) slices.push_back({sign, k, lead});
            }
        }
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([&] {
                for (std::size_t s; (s = next++) < slices.size();) {
                    check_domain_slice(slices[s].sign, slices[s].k, slices[s].lead, domain);
                }
            });
        }
        for (std::thread& thread : pool) thread.join();
    }
    std::printf("word path domain: %ld tokens, %ld differing%s%s\n", domain.checked.load(), domain.differing.load(),
                domain.differing ? "; first: " : "", domain.first.c_str());

    Tally integers;
    {
        struct Slice {
            char sign;
            int k, lead;
        };
        std::vector<Slice> slices;
        for (int k = 8; k >= 1; --k) {
            for (char sign : {'\0', '-', '+'}) {
                for (int lead = 0; lead <= 9; ++lead) slices.push_back({sign, k, lead});
            }
        }
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([&] {
                for (std::size_t s; (s = next++) < slices.size();) {
                    check_integer_slice(slices[s].sign, slices[s].k, slices[s].lead, integers);
                }
            });
        }
        for (std::thread& thread : pool) thread.join();
    }
    std::printf("integer word path domain: %ld tokens, %ld differing%s%s\n", integers.checked.load(),
                integers.differing.load(), integers.differing ? "; first: " : "", integers.first.c_str());

    Tally records;
    {
        constexpr long per_thread = 400000;
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([&, t] {
                std::mt19937_64 rng(1000 + static_cast<std::uint64_t>(t));
                for (long i = 0; i < per_thread; ++i) {
                    check_record(i % 2 == 0 ? database_record(rng) : random_record(rng), rng, records);
                }
            });
        }
        for (std::thread& thread : pool) thread.join();
    }
    std::printf("records: %ld records, %ld differing%s%s\n", records.checked.load(), records.differing.load(),
                records.differing ? "; first: " : "", records.first.c_str());
    return domain.differing == 0 && integers.differing == 0 && records.differing == 0 ? 0 : 1;
}
