// Checks the field renderers of records/field_render.h against the to_chars reference of
// tests/support on every 32-bit pattern (every finite float, both zeros, the infinities and
// every NaN) for each real field shape the tool writes, and the integer fields on a dense
// sample and the extremes. Run by hand; it takes minutes.
//   render_exhaustive [THREADS] [SHAPE...]   SHAPE like F11.6, E12.5 or I8; default all of
//   F11.6 F8.3 E12.5 E15.6 I8 I12, 8 threads
// Prints one line per shape with the count of patterns checked and of disagreements, the first
// few disagreements in full, and exits 1 if there was any.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "records/field_render.h"
#include "support/field_render_reference.h"

namespace {

struct Shape {
    char kind;  // 'F', 'E' or 'I'
    int width;
    int decimals;
    std::string name;
};

Shape parse_shape(const std::string& text) {
    Shape shape{text.empty() ? '?' : text[0], 0, 0, text};
    char* end = nullptr;
    shape.width = static_cast<int>(std::strtol(text.c_str() + 1, &end, 10));
    if (*end == '.') shape.decimals = static_cast<int>(std::strtol(end + 1, &end, 10));
    bool real = shape.kind == 'F' || shape.kind == 'E';
    if ((!real && shape.kind != 'I') || *end != '\0' || shape.width <= 0 || shape.width > 64 ||
        (real && shape.decimals < 0)) {
        std::fprintf(stderr, "not a field shape: %s\n", text.c_str());
        std::exit(2);
    }
    return shape;
}

struct Tally {
    std::atomic<std::uint64_t> checked{0};
    std::atomic<std::uint64_t> disagreements{0};
    std::mutex report;
    int reported = 0;
};

void report(Tally& tally, const Shape& shape, const std::string& what, const std::string& fast,
            const std::string& reference) {
    tally.disagreements.fetch_add(1);
    std::lock_guard<std::mutex> lock(tally.report);
    if (tally.reported++ < 10) {
        std::printf("  %s of %s: fast \"%s\" reference \"%s\"\n", shape.name.c_str(), what.c_str(), fast.c_str(),
                    reference.c_str());
    }
}

// Patterns [first, last) of the 2^32, as floats.
void check_reals(const Shape& shape, std::uint64_t first, std::uint64_t last, Tally& tally) {
    char buffer[80];
    std::string reference;
    std::uint64_t count = 0;
    for (std::uint64_t pattern = first; pattern < last; ++pattern) {
        float value;
        std::uint32_t bits = static_cast<std::uint32_t>(pattern);
        std::memcpy(&value, &bits, sizeof value);
        reference.clear();
        char* end;
        if (shape.kind == 'F') {
            end = tides::render_fixed(buffer, value, shape.width, shape.decimals);
            tides_reference::render_fixed(reference, value, shape.width, shape.decimals);
        } else {
            end = tides::render_exponent(buffer, value, shape.width, shape.decimals);
            tides_reference::render_exponent(reference, value, shape.width, shape.decimals);
        }
        ++count;
        std::size_t length = static_cast<std::size_t>(end - buffer);
        if (length != reference.size() || std::memcmp(buffer, reference.data(), length) != 0) {
            char what[32];
            std::snprintf(what, sizeof what, "0x%08x (%.9g)", bits, static_cast<double>(value));
            report(tally, shape, what, std::string(buffer, length), reference);
        }
    }
    tally.checked.fetch_add(count);
}

// Every integer within 2^24 of zero, every 997th elsewhere, and those next to the powers of
// two and of ten and the ends of the range. Worker `part` of `parts` takes its share.
void check_integers(const Shape& shape, int part, int parts, Tally& tally) {
    std::vector<std::int64_t> values;
    const std::int64_t low = std::numeric_limits<std::int32_t>::min();
    const std::int64_t high = std::numeric_limits<std::int32_t>::max();
    for (std::int64_t v = -(1 << 24) + part; v <= (1 << 24); v += parts) values.push_back(v);
    for (std::int64_t v = low + part * 997; v <= high; v += 997 * static_cast<std::int64_t>(parts)) values.push_back(v);
    if (part == 0) {
        for (std::int64_t base = 1; base <= high; base *= 10) {
            for (std::int64_t d = -2; d <= 2; ++d) values.insert(values.end(), {base + d, -(base + d)});
        }
        for (int k = 0; k < 32; ++k) {
            for (std::int64_t d = -2; d <= 2; ++d) values.insert(values.end(), {(std::int64_t{1} << k) + d, -((std::int64_t{1} << k) + d)});
        }
        values.insert(values.end(), {low, low + 1, high - 1, high});
    }
    char buffer[80];
    std::string reference;
    std::uint64_t count = 0;
    for (std::int64_t wide : values) {
        if (wide < low || wide > high) continue;
        std::int32_t value = static_cast<std::int32_t>(wide);
        reference.clear();
        char* end = tides::render_integer(buffer, value, shape.width);
        tides_reference::render_integer(reference, value, shape.width);
        ++count;
        std::size_t length = static_cast<std::size_t>(end - buffer);
        if (length != reference.size() || std::memcmp(buffer, reference.data(), length) != 0) {
            report(tally, shape, std::to_string(value), std::string(buffer, length), reference);
        }
    }
    tally.checked.fetch_add(count);
}

}  // namespace

int main(int argc, char** argv) {
    int threads = 8;
    int next = 1;
    if (next < argc && argv[next][0] >= '0' && argv[next][0] <= '9') threads = std::atoi(argv[next++]);
    if (threads < 1 || threads > 8) threads = 8;  // the machine is shared
    std::vector<Shape> shapes;
    for (; next < argc; ++next) shapes.push_back(parse_shape(argv[next]));
    if (shapes.empty()) {
        for (const char* name : {"F11.6", "F8.3", "E12.5", "E15.6", "I8", "I12"}) shapes.push_back(parse_shape(name));
    }
    bool all_agree = true;
    for (const Shape& shape : shapes) {
        Tally tally;
        auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> workers;
        if (shape.kind == 'I') {
            for (int t = 0; t < threads; ++t) workers.emplace_back(check_integers, std::cref(shape), t, threads, std::ref(tally));
        } else {
            constexpr std::uint64_t chunk = 1 << 20;
            std::atomic<std::uint64_t> next_chunk{0};
            for (int t = 0; t < threads; ++t) {
                workers.emplace_back([&] {
                    for (;;) {
                        std::uint64_t first = next_chunk.fetch_add(chunk);
                        if (first >= (std::uint64_t{1} << 32)) return;
                        check_reals(shape, first, first + chunk, tally);
                    }
                });
            }
        }
        for (std::thread& worker : workers) worker.join();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-6s %12llu checked %10llu disagreements %8.1f s\n", shape.name.c_str(),
                    static_cast<unsigned long long>(tally.checked.load()),
                    static_cast<unsigned long long>(tally.disagreements.load()), seconds);
        std::fflush(stdout);
        if (tally.disagreements.load() != 0) all_agree = false;
    }
    return all_agree ? 0 : 1;
}
