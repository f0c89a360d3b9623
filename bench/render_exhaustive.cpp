// Checks the field renderers of render/field_render.h against the to_chars reference of
// tests/support on every 32-bit pattern: as a float (every finite float, both zeros, the
// infinities and every NaN) for each real field shape the tool writes, and as an integer for
// the integer fields. The shapes Q-amplitude and Q-phase check render_amplitude_phase (E12.5,
// two blanks, F8.3 in one piece) against the reference's two fields: every pattern as the
// amplitude, each with one of a few phases that take the fast path and some that do not, then
// every pattern as the phase with such amplitudes. Run by hand; it takes minutes.
//   render_exhaustive [THREADS] [SHAPE...]   SHAPE like F11.6, E12.5, I8 or Q-phase; default all
//   of F11.6 F8.3 E12.5 E15.6 I8 I12 Q-amplitude Q-phase, 8 threads
// Prints one line per shape with the count of patterns checked and of disagreements, the first
// few disagreements in full, and exits 1 if there was any.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "render/amplitude_phase_render.h"
#include "render/field_render.h"
#include "support/field_render_reference.h"

namespace {

struct Shape {
    char kind;  // 'F', 'E' or 'I'
    int width;
    int decimals;
    std::string name;
};

Shape parse_shape(const std::string& text) {
    if (text == "Q-amplitude" || text == "Q-phase") return {'Q', 22, text == "Q-phase" ? 1 : 0, text};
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

// The partners of the pattern under test: values on the fast path (ordinary ones, zero phases,
// the last ones before the limits, roundings at the limits) and off it (zero, subnormal, too
// large or not finite amplitudes; phases of 10^4 and more, not finite).
constexpr float partner_amplitudes[] = {0.012345f, 1e-8f,    9.99999e4f, 0.0f,
                                        -3.5f,     1e-4f,    9.999995f,  -0.0f,
                                        1e-9f,     1e5f,     1e-40f,     std::numeric_limits<float>::infinity(),
                                        0.5f,      99999.49f};
constexpr float partner_phases[] = {
    123.456f, 0.0f,     -0.0f, 359.9995f, -999.9996f, 9999.9995f, std::numeric_limits<float>::quiet_NaN(),
    1e-3f,    -0.0005f, 1e4f,  -1e4f,     359.0f,     0.0625f,    -1e-45f};
static_assert(std::size(partner_amplitudes) == 14 && std::size(partner_phases) == 14);

// Patterns [first, last) of the 2^32 as the amplitude (Q-amplitude) or the phase (Q-phase).
void check_quantities(const Shape& shape, std::uint64_t first, std::uint64_t last, Tally& tally) {
    char buffer[80];
    std::string reference;
    for (std::uint64_t pattern = first; pattern < last; ++pattern) {
        float value;
        std::uint32_t bits = static_cast<std::uint32_t>(pattern);
        std::memcpy(&value, &bits, sizeof value);
        const std::size_t partner = (bits ^ bits >> 11 ^ bits >> 23) % 14;
        const float amplitude = shape.decimals == 0 ? value : partner_amplitudes[partner];
        const float phase = shape.decimals == 0 ? partner_phases[partner] : value;
        char* end = tides::render_amplitude_phase(buffer, amplitude, phase);
        reference.clear();
        tides_reference::render_exponent(reference, amplitude, 12, 5);
        reference += "  ";
        tides_reference::render_fixed(reference, phase, 8, 3);
        std::size_t length = static_cast<std::size_t>(end - buffer);
        if (length != reference.size() || std::memcmp(buffer, reference.data(), length) != 0) {
            char what[64];
            std::snprintf(what, sizeof what, "0x%08x (%.9g, %.9g)", bits, static_cast<double>(amplitude),
                          static_cast<double>(phase));
            report(tally, shape, what, std::string(buffer, length), reference);
        }
    }
    tally.checked.fetch_add(last - first);
}

// Patterns [first, last) of the 2^32, as 32-bit integers.
void check_integers(const Shape& shape, std::uint64_t first, std::uint64_t last, Tally& tally) {
    char buffer[80];
    std::string reference;
    for (std::uint64_t pattern = first; pattern < last; ++pattern) {
        const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(pattern));
        reference.clear();
        char* end = tides::render_integer(buffer, value, shape.width);
        tides_reference::render_integer(reference, value, shape.width);
        std::size_t length = static_cast<std::size_t>(end - buffer);
        if (length != reference.size() || std::memcmp(buffer, reference.data(), length) != 0) {
            report(tally, shape, std::to_string(value), std::string(buffer, length), reference);
        }
    }
    tally.checked.fetch_add(last - first);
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
        for (const char* name : {"F11.6", "F8.3", "E12.5", "E15.6", "I8", "I12", "Q-amplitude", "Q-phase"})
            shapes.push_back(parse_shape(name));
    }
    bool all_agree = true;
    for (const Shape& shape : shapes) {
        Tally tally;
        auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> workers;
        constexpr std::uint64_t chunk = 1 << 20;
        std::atomic<std::uint64_t> next_chunk{0};
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                for (;;) {
                    std::uint64_t first = next_chunk.fetch_add(chunk);
                    if (first >= (std::uint64_t{1} << 32)) return;
                    if (shape.kind == 'I') {
                        check_integers(shape, first, first + chunk, tally);
                    } else if (shape.kind == 'Q') {
                        check_quantities(shape, first, first + chunk, tally);
                    } else {
                        check_reals(shape, first, first + chunk, tally);
                    }
                }
            });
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
