// Speed of the field renderers, in nanoseconds per field, on values like the ones the tool
// writes (longitudes and latitudes in F11.6, amplitudes in E12.5 and E15.6, phases in F8.3,
// counts in I8 and I12), for the char* renderers, their std::string forms and the to_chars
// reference of tests/support; of one quantity of a data line in one piece and as its two fields;
// and of one tides.out data line through write_layout and as the tables render it.
//   render_bench [ROUNDS]
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "render/amplitude_phase_render.h"
#include "render/field_render.h"
#include "records/fixed_format.h"
#include "results/results_file.h"
#include "support/field_render_reference.h"

namespace {

// Every index that nanoseconds_per_call hands to a renderer runs from 0 to 65535, so each array in
// Samples needs exactly this many values.
constexpr std::size_t sample_size = 1 << 16;

struct Samples {
    std::vector<float> coordinates, amplitudes, phases;
    std::vector<std::int32_t> counts;
};

// The fixed seed gives the same values on every run with one standard library, so timings of two
// builds compare like with like. The four draws of a pass share one engine, so adding or
// reordering a draw changes nearly every value after it.
Samples make_samples() {
    std::mt19937 engine(1234);
    Samples s;
    // Amplitudes are drawn by their power of ten, so small ones come up as often as large ones: a
    // decade of -2 gives 0.01, and the range is 0.0001 to 10.
    std::uniform_real_distribution<float> longitude(-180.0f, 180.0f), phase(0.0f, 360.0f), decade(-4.0f, 1.0f);
    std::uniform_int_distribution<std::int32_t> count(1, 400000);
    for (std::size_t i = 0; i < sample_size; ++i) {
        s.coordinates.push_back(longitude(engine));
        s.amplitudes.push_back(std::pow(10.0f, decade(engine)));
        s.phases.push_back(phase(engine));
        s.counts.push_back(count(engine));
    }
    return s;
}

unsigned checksum = 0;  // keeps the renderings from being optimised away

// Times whole passes over the samples and returns the mean cost of one call. The loop, the load of
// the value and the addition to checksum are inside the measured time. The callback's return value
// must depend on what it rendered.
template <class Render>
double nanoseconds_per_call(int rounds, Render render) {
    auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t i = 0; i < sample_size; ++i) checksum += render(i);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // With 40 rounds there are 40 * 65536 = 2621440 calls, so 0.0262144 s comes out as 10 ns.
    return seconds * 1e9 / (static_cast<double>(rounds) * sample_size);
}

// Runs the three renderers over the same values with the same width and decimals. The width must
// lie between 1 and 64, because buffer holds 64 characters and the last column is read back.
template <class Value>
void bench_shape(const char* name, int rounds, const std::vector<Value>& values, int width, int decimals,
                 char* (*fast)(char*, Value, int, int), void (*as_string)(std::string&, Value, int, int),
                 void (*reference)(std::string&, Value, int, int)) {
    char buffer[64];
    std::string out;
    double fast_ns = nanoseconds_per_call(rounds, [&](std::size_t i) {
        fast(buffer, values[i], width, decimals);
        return static_cast<unsigned>(buffer[width - 1]);
    });
    double string_ns = nanoseconds_per_call(rounds, [&](std::size_t i) {
        // Clearing keeps the string's storage, so after the first calls the figure shows rendering
        // and not allocation.
        out.clear();
        as_string(out, values[i], width, decimals);
        return static_cast<unsigned>(out.back());
    });
    double reference_ns = nanoseconds_per_call(rounds, [&](std::size_t i) {
        out.clear();
        reference(out, values[i], width, decimals);
        return static_cast<unsigned>(out.back());
    });
    std::printf("%-6s %8.2f %8.2f %10.2f\n", name, fast_ns, string_ns, reference_ns);
}

// The integer renderers take no decimals; these adapt them to the shape of the others.
char* integer_fast(char* out, std::int32_t value, int width, int) { return tides::render_integer(out, value, width); }
void integer_string(std::string& out, std::int32_t value, int width, int) { tides::render_integer(out, value, width); }
void integer_reference(std::string& out, std::int32_t value, int width, int) {
    tides_reference::render_integer(out, value, width);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 40;
    Samples s = make_samples();
    std::printf("field  ns char*  ns string  ns to_chars\n");
    using tides::render_exponent;
    using tides::render_fixed;
    bench_shape<float>("F11.6", rounds, s.coordinates, 11, 6, render_fixed, render_fixed,
                       tides_reference::render_fixed);
    bench_shape<float>("F8.3", rounds, s.phases, 8, 3, render_fixed, render_fixed, tides_reference::render_fixed);
    bench_shape<float>("E12.5", rounds, s.amplitudes, 12, 5, render_exponent, render_exponent,
                       tides_reference::render_exponent);
    bench_shape<float>("E15.6", rounds, s.amplitudes, 15, 6, render_exponent, render_exponent,
                       tides_reference::render_exponent);
    bench_shape<std::int32_t>("I8", rounds, s.counts, 8, 0, integer_fast, integer_string, integer_reference);
    bench_shape<std::int32_t>("I12", rounds, s.counts, 12, 0, integer_fast, integer_string, integer_reference);

    using namespace tides::layout;
    const tides::FixedFormat data_line = blanks(1) + real_fixed(11, 6) + blanks(2) + real_fixed(11, 6) + blanks(2) +
                                         repeat(3, real_exponent(12, 5) + blanks(2) + real_fixed(8, 3) + blanks(3));
    std::string out;
    double line_ns = nanoseconds_per_call(rounds / 4 + 1, [&](std::size_t i) {
        std::size_t j = (i * 7) % sample_size;
        const tides::FieldValue values[] = {s.coordinates[i],
                                            s.coordinates[j],
                                            s.amplitudes[i],
                                            s.phases[i],
                                            s.amplitudes[j],
                                            s.phases[j],
                                            s.amplitudes[(j + 1) % sample_size],
                                            s.phases[(j + 1) % sample_size]};
        if (out.size() > (1u << 16)) out.clear();  // as the results file hands its buffer on
        tides::write_layout(out, data_line, values);
        return static_cast<unsigned>(out.size());
    });
    std::printf("data line through write_layout: %.1f ns (%.2f s for 4.4 million lines)\n", line_ns,
                line_ns * 4.4e6 * 1e-9);

    // One quantity in one piece (E12.5, two blanks, F8.3), against its two fields one by one.
    char quantity[tides::amplitude_phase_columns];
    double piece_ns = nanoseconds_per_call(rounds, [&](std::size_t i) {
        tides::render_amplitude_phase(quantity, s.amplitudes[i], s.phases[i]);
        return static_cast<unsigned>(quantity[20]);
    });
    double fields_ns = nanoseconds_per_call(rounds, [&](std::size_t i) {
        tides::render_exponent(quantity, s.amplitudes[i], 12, 5);
        std::memcpy(quantity + 12, "  ", 2);
        tides::render_fixed(quantity + 14, s.phases[i], 8, 3);
        return static_cast<unsigned>(quantity[20]);
    });
    std::printf("E12.5, two blanks, F8.3: %.2f ns in one piece, %.2f ns as two fields\n", piece_ns, fields_ns);

    // The tool's own data line: the position part copied from its prefix, the six fields of the
    // quantities rendered, as the tables do.
    std::vector<char> lines(sample_size * tides::data_line_bytes);
    char prefix[tides::data_line_prefix];
    tides::render_position_prefix(prefix, s.coordinates[0], s.coordinates[1]);
    double direct_ns = nanoseconds_per_call(rounds, [&](std::size_t i) {
        std::size_t j = (i * 7) % sample_size;
        tides::Harmonic entry;
        entry.quantities = {{{s.amplitudes[i], s.phases[i]},
                             {s.amplitudes[j], s.phases[j]},
                             {s.amplitudes[(j + 1) % sample_size], s.phases[(j + 1) % sample_size]}}};
        char* line = lines.data() + i * tides::data_line_bytes;
        tides::render_data_line(line, prefix, entry)[0] = '\n';
        return static_cast<unsigned>(line[40]);
    });
    std::printf("data line as the tables render it: %.1f ns (%.2f s for 4.4 million lines)\n", direct_ns,
                direct_ns * 4.4e6 * 1e-9);
    std::printf("checksum %u\n", checksum);
}
