// Times the number parsers on the kinds of values the input files hold: free-form reals as the
// position list and database write them, integers, fixed-column fields of the constituent lines,
// and one text of ten million digits. Prints nanoseconds per number (per digit for the long
// text). The values are generated with a fixed seed, so runs compare.
#include <bit>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "parse/blank_words.h"
#include "parse/blank_tokens.h"
#include "parse/number_parse.h"

namespace {

// Tokens packed in one buffer, as they would sit in a record buffer.
struct Tokens {
    std::string text;
    std::vector<std::string_view> views;
};

template <typename Make>
Tokens make_tokens(int count, Make make) {
    std::vector<std::string> parts;
    for (int i = 0; i < count; ++i) parts.push_back(make());
    Tokens t;
    for (const auto& p : parts) t.text += p;
    std::size_t at = 0;
    for (const auto& p : parts) {
        t.views.emplace_back(t.text.data() + at, p.size());
        at += p.size();
    }
    return t;
}

std::string format(const char* pattern, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// Runs `pass` (one parse of every token) for rounds of 50 ms and keeps the best round, as the
// machine may be shared; time per item.
double nanoseconds_per_item(std::size_t items, const std::function<std::uint32_t()>& pass) {
    using clock = std::chrono::steady_clock;
    std::uint32_t sink = pass();  // warm-up
    double best = 1e300;
    for (int round = 0; round < 7; ++round) {
        long passes = 0;
        auto start = clock::now();
        double elapsed = 0;
        do {
            sink += pass();
            ++passes;
            elapsed = std::chrono::duration<double>(clock::now() - start).count();
        } while (elapsed < 0.05);
        double ns = elapsed * 1e9 / static_cast<double>(passes) / static_cast<double>(items);
        if (ns < best) best = ns;
    }
    if (sink == 0x12345678) std::puts("");  // keeps the work observable
    return best;
}

std::uint32_t bits_of(float f) { return std::bit_cast<std::uint32_t>(f); }

void report(const char* name, const char* example, double ns, double library_ns = 0) {
    std::printf("%-32s %-29s %7.2f", name, example, ns);
    if (library_ns > 0) std::printf(" %10.2f", library_ns);
    std::printf("\n");
}

}  // namespace

int main() {
    std::mt19937_64 engine(7);
    std::uniform_real_distribution<double> degrees(-180.0, 180.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    constexpr int count = 1 << 14;

    struct RealSet {
        const char* name;
        const char* example;
        Tokens tokens;
    };
    std::vector<RealSet> reals;
    reals.push_back(
        {"free real, 5 decimals", "-69.72413", make_tokens(count, [&] { return format("%.5f", degrees(engine)); })});
    reals.push_back({"free real, E with 10 decimals", "0.1405189025E-03",
                     make_tokens(count, [&] { return format("%.10E", unit(engine) * 1e-3); })});
    reals.push_back({"free real, 8 decimals", "213.48726500",
                     make_tokens(count, [&] { return format("%.8f", 360.0 * unit(engine)); })});
    reals.push_back(
        {"free real, integer form", "12345", make_tokens(count, [&] { return std::to_string(engine() % 100000); })});
    reals.push_back({"free real, 25 digits", "0.1234567890123456789012345",
                     make_tokens(count, [&] { return format("%.25f", unit(engine)); })});

    // The last column times std::from_chars on the same free-form tokens, as a yardstick of the
    // machine; it reads neither D exponents nor fixed fields.
    std::printf("%-32s %-29s %7s %10s\n", "case", "like", "ns/item", "from_chars");
    for (const RealSet& set : reals) {
        double ns = nanoseconds_per_item(set.tokens.views.size(), [&] {
            std::uint32_t sum = 0;
            for (std::string_view token : set.tokens.views) {
                float value = 0.0f;
                tides::parse_free_real(token, value);
                sum += bits_of(value);
            }
            return sum;
        });
        double library_ns = nanoseconds_per_item(set.tokens.views.size(), [&] {
            std::uint32_t sum = 0;
            for (std::string_view token : set.tokens.views) {
                float value = 0.0f;
                std::from_chars(token.data(), token.data() + token.size(), value);
                sum += bits_of(value);
            }
            return sum;
        });
        report(set.name, set.example, ns, library_ns);
    }

    Tokens integers = make_tokens(count, [&] { return std::to_string(engine() % 200000); });
    report("free integer", "12345", nanoseconds_per_item(integers.views.size(), [&] {
               std::uint32_t sum = 0;
               for (std::string_view token : integers.views) {
                   std::int32_t value = 0;
                   tides::parse_free_integer(token, value);
                   sum += static_cast<std::uint32_t>(value);
               }
               return sum;
           }));

    struct FieldSet {
        const char* name;
        const char* example;
        int decimals;
        Tokens tokens;
    };
    const FieldSet fields[] = {
        {"fixed field E21.10", "\"     0.1405189025E-03\"", 10,
         make_tokens(count, [&] { return format("%21.10E", unit(engine) * 1e-3); })},
        {"fixed field F11.7", "\"  1.0000000\"", 7,
         make_tokens(count, [&] { return format("%11.7f", 2.0 * unit(engine)); })},
        {"fixed field F13.8", "\"   213.48726500\"", 8,
         make_tokens(count, [&] { return format("%13.8f", 360.0 * unit(engine)); })},
    };
    for (const FieldSet& set : fields) {
        double ns = nanoseconds_per_item(set.tokens.views.size(), [&] {
            std::uint32_t sum = 0;
            for (std::string_view field : set.tokens.views) {
                float value = 0.0f;
                tides::parse_fixed_field(field, set.decimals, value);
                sum += bits_of(value);
            }
            return sum;
        });
        report(set.name, set.example, ns);
    }

    // Records of the database's shape (22 values of %7.4f %6.2f after blanks), read as the block
    // parser reads them: the tokens one by one with parse_free_real, and a word at a time with
    // read_blank_real. Time per value.
    std::vector<std::string> records;
    std::string record_text;
    for (int r = 0; r < 4096; ++r) {
        std::string record = "      ";
        for (int k = 0; k < 11; ++k) {
            char pair[40];
            std::snprintf(pair, sizeof pair, " %7.4f %6.2f", 3.0 * unit(engine) * unit(engine), 360.0 * unit(engine));
            record += pair;
        }
        record_text += record + "\n";
        records.push_back(record);
    }
    std::vector<std::string_view> record_views;
    for (std::size_t at = 0; at < record_text.size();) {
        const std::size_t end = record_text.find('\n', at);
        record_views.push_back(std::string_view(record_text).substr(at, end - at));
        at = end + 1;
    }
    const std::size_t record_values = record_views.size() * 22;
    report("database records, token by token", "\"  1.1820 120.45\"", nanoseconds_per_item(record_values, [&] {
               std::uint32_t sum = 0;
               for (std::string_view record : record_views) {
                   std::size_t pos = 0;
                   std::string_view token;
                   for (int k = 0; k < 22; ++k) {
                       float value = 0.0f;
                       if (tides::next_blank_token(record, pos, token)) tides::parse_free_real(token, value);
                       sum += bits_of(value);
                   }
               }
               return sum;
           }));
    const char* const text_end = record_text.data() + record_text.size();
    report("database records, word at a time", "\"  1.1820 120.45\"", nanoseconds_per_item(record_values, [&] {
               std::uint32_t sum = 0;
               float values[22];
               for (std::string_view record : record_views) {
                   tides::take_blank_tokens(record, 22, text_end, [&](std::size_t i, std::string_view token) {
                       return tides::read_blank_real(token, text_end, values[i]);
                   });
                   for (float value : values) sum += bits_of(value);
               }
               return sum;
           }));

    std::string long_text = "0." + std::string(10'000'000, '0') + "25e10000000";
    report("free real, 10^7 zeros (per char)", "0.000...25e10000000", nanoseconds_per_item(long_text.size(), [&] {
               float value = 0.0f;
               tides::parse_free_real(long_text, value);
               return bits_of(value);
           }));
}
