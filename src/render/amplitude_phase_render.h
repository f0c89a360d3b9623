// One quantity of a tides.out data line in one piece: its amplitude in E12.5, two blanks and its
// phase in F8.3, the 22 columns written at once, byte for byte what render_exponent and
// render_fixed write for the two fields. The tables write 13 million of these, so the common
// values take a path of their own: amplitudes from 10^-8 to below 10^5 and phases below 10^4 in
// magnitude. There the digits come from a product in double precision that is exact: |value| is
// m * 2^e with m < 2^24, and 10^q = 5^q * 2^q with q <= 12 is a double, so m * 5^q < 2^52 and
// the product is the exact real value; its conversion to an integer rounds to nearest with ties
// to even (the rounding mode the tool never changes), which is the rounding of the fields. Both
// numbers then become their digits by a few look-ups in small tables (render/digit_tables.h),
// and the columns are four stores. Every other value (zero, subnormal, very small or large, not
// finite) takes the field renderers, for both fields of its quantity.
// x86-64 only (the conversion is SSE2's, which every x86-64 processor has); elsewhere both
// fields go to the field renderers.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "render/decimal_exponent.h"
#include "render/digit_tables.h"
#include "render/field_render.h"
#include "render/render_support.h"

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define TIDES_AMPLITUDE_PHASE_FAST 1
#endif

namespace tides {

inline constexpr int amplitude_phase_columns = 22;  // E12.5, two blanks, F8.3

namespace render {

// For each binade of the amplitude, as in render_exponent.cpp's table of E12.5: the pattern from
// which its second decimal exponent X begins, and for each of its two exponents the scale 10^q
// with q = 5 - X, and the exponent columns of X and of X + 1, where the rounding reaches 10^5.
// Where q is not from 0 to 12, and for the binades of zero, the subnormals and the values that
// are not finite, the step is left empty.
struct AmplitudeStep {
    double scale = 0;
    std::uint32_t tail = 0, next_tail = 0;  // a tail of 0 marks a binade off the fast path
};

struct AmplitudeTable {
    std::array<std::uint32_t, 256> upper_from{};
    std::array<AmplitudeStep, 512> steps{};
};

inline constexpr int amplitude_digits = 5;
inline constexpr int most_exact_scale = 12;  // 5^12 < 2^28, so m * 5^q < 2^52

constexpr AmplitudeTable make_amplitude_table() {
    AmplitudeTable table;
    for (int biased = 1; biased <= 254; ++biased) {
        const int lower = floor_log10_of_power_of_two(biased - 150 + 23) + 1;
        table.upper_from[static_cast<std::size_t>(biased)] =
            power_of_ten_floors[static_cast<std::size_t>(lower - lowest_power)];
        for (int upper = 0; upper <= 1; ++upper) {
            const int x = lower + upper;
            const int q = amplitude_digits - x;
            if (q < 0 || q > most_exact_scale) continue;
            AmplitudeStep& step = table.steps[static_cast<std::size_t>(2 * biased + upper)];
            step.scale = static_cast<double>(power_of_ten[q]);
            step.tail = exponent_word(x);
            step.next_tail = exponent_word(x + 1);
        }
    }
    return table;
}

inline constexpr AmplitudeTable amplitude_table = make_amplitude_table();

inline constexpr std::uint32_t phase_limit = 0x461c4000u;  // the pattern of 10^4

// Both fields through the field renderers.
char* render_amplitude_phase_any(char* out, float amplitude, float phase);

}  // namespace render

[[gnu::always_inline]] inline char* render_amplitude_phase(char* out, float amplitude, float phase) {
#if TIDES_AMPLITUDE_PHASE_FAST
    using namespace render;
    const std::uint32_t amplitude_bits = std::bit_cast<std::uint32_t>(amplitude);
    const std::uint32_t phase_bits = std::bit_cast<std::uint32_t>(phase);
    const std::uint32_t amplitude_magnitude = amplitude_bits & 0x7fffffffu;
    const std::uint32_t phase_magnitude = phase_bits & 0x7fffffffu;
    const std::uint32_t biased = amplitude_magnitude >> 23;
    const AmplitudeStep& step =
        amplitude_table.steps[2 * biased + (amplitude_magnitude >= amplitude_table.upper_from[biased] ? 1 : 0)];
    if (step.tail == 0 || phase_magnitude >= phase_limit) [[unlikely]] {
        return render_amplitude_phase_any(out, amplitude, phase);
    }
    // The exact products, rounded to integers: 10^4 <= e_digits <= 10^5 and f_digits <= 10^7.
    const double amplitude_scaled = static_cast<double>(std::bit_cast<float>(amplitude_magnitude)) * step.scale;
    const double phase_scaled = static_cast<double>(std::bit_cast<float>(phase_magnitude)) * 1000.0;
    std::uint32_t e_digits = static_cast<std::uint32_t>(_mm_cvtsd_si32(_mm_set_sd(amplitude_scaled)));
    const std::uint32_t f_digits = static_cast<std::uint32_t>(_mm_cvtsd_si32(_mm_set_sd(phase_scaled)));
    // A rounding that reaches 10^5 is 10^4 of the next exponent.
    const bool reached_limit = e_digits == 100000;
    e_digits = reached_limit ? 10000 : e_digits;
    const std::uint32_t tail = reached_limit ? step.next_tail : step.tail;
    // The amplitude's five digits as a pair and three, the phase's as its integer columns and
    // three decimals: each piece one look-up.
    const std::uint32_t leading_pair = e_digits / 1000;
    const std::uint32_t whole = f_digits / 1000;
    const std::uint64_t mantissa = (amplitude_bits >> 31 != 0 ? '-' : ' ') | '0' << 8 | '.' << 16 |
                                   pair_bits(leading_pair) << 24 |
                                   std::uint64_t{point_and_three_digits[e_digits - leading_pair * 1000] >> 8} << 40;
    // Four integer digits, or three and the sign; else asterisks.
    const bool phase_negative = phase_bits >> 31 != 0;
    const bool phase_fits = f_digits < (phase_negative ? 1000000u : 10000000u);
    const std::size_t column_index = phase_fits ? whole + (phase_negative ? negative_integer_columns : 0) : 0;
    std::uint64_t phase_columns =
        four_integer_columns[column_index] | std::uint64_t{point_and_three_digits[f_digits - whole * 1000]} << 32;
    if (!phase_fits) phase_columns = 0x2a2a2a2a2a2a2a2au;
    std::memcpy(out, &mantissa, 8);
    std::memcpy(out + 8, &tail, 4);
    std::memcpy(out + 12, "  ", 2);
    std::memcpy(out + 14, &phase_columns, 8);
    return out + amplitude_phase_columns;
#else
    return render::render_amplitude_phase_any(out, amplitude, phase);
#endif
}

}  // namespace tides
