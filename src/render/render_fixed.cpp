// Fw.d from the exact binary value in 64-bit integers. With |value| = m * 2^e, m < 2^24, the
// rendering is the integer n = round(m * 2^e * 10^d), ties to even, written with a point before
// its last d digits. For e < 0 that is (m * 10^d) / 2^-e rounded, and m * 10^d < 2^24 * 10^11
// < 2^61 leaves room for the remainder test; for e >= 0 the value is an integer and n is a
// product. Fields wider than 19 columns or with more than 11 decimals go to std::to_chars.
// F11.6 and F8.3, which the tool writes millions of, have their own compiled shapes; on x86-64,
// F11.6 of the values below 10^4 in magnitude (every coordinate) takes a path of its own: n from
// one exact product in double precision (m * 10^6 = m * 5^6 * 2^6 with m * 5^6 < 2^38), rounded
// to nearest with ties to even by the conversion to an integer (the rounding mode the tool never
// changes), and its columns from the tables of digit_tables.h.
#include "render/field_render.h"

#include "render/digit_tables.h"
#include "render/render_support.h"

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define TIDES_COORDINATE_FAST 1
#endif

namespace tides {

namespace {

using render::power_of_ten;

constexpr int widest_integer_field = 19;  // n and 10^(w-1) stay below 2^63
constexpr int most_integer_decimals = 11;

// n as above, or false when the rendering needs more than `integer_room` integer digits.
inline bool scaled_and_rounded(const render::FloatParts& parts, int decimals, int integer_room, std::uint64_t& n) {
    if (parts.exponent < 0) {
        const int shift = -parts.exponent;
        const std::uint64_t scaled = parts.mantissa * power_of_ten[decimals];
        if (shift >= 64) {
            n = 0;  // scaled < 2^61 is below half of 2^shift
        } else {
            const std::uint64_t half = std::uint64_t{1} << (shift - 1);
            const std::uint64_t below = scaled >> shift;
            const std::uint64_t rest = scaled & ((half << 1) - 1);
            // Up when the rest passes the half, or equals it and `below` is odd.
            n = below + ((rest + (below & 1)) > half ? 1 : 0);
        }
    } else {
        // From e = 37 on, |value| >= 2^60 > 10^18 has more integer digits than the widest field
        // holds; below, the integer value is under 2^60.
        if (parts.exponent >= 37) return false;
        const std::uint64_t whole = std::uint64_t{parts.mantissa} << parts.exponent;
        if (whole >= power_of_ten[integer_room]) return false;
        n = whole * power_of_ten[decimals];
    }
    // A rounding may carry into one more integer digit: 999.9996 at F8.3 is 1000.000.
    return n < power_of_ten[integer_room + decimals];
}

// A shape fixed at compile time, with at most 4 columns before the point and from 1 to 8
// decimals: the divisions by powers of ten become multiplications, the digits come eight at a
// time, and the columns are written in a few stores.
template <int width, int decimals>
char* render_fixed_shape(char* out, float value) {
    constexpr int lead = width - 1 - decimals;  // the columns before the point
    static_assert(lead >= 1 && lead <= 4 && decimals >= 1 && decimals <= 8);
    constexpr std::uint32_t upper_decimals = decimals < 4 ? decimals : 4;
    const render::FloatParts parts = render::take_apart(value);
    if (!parts.finite) return render::render_not_finite(out, value, width);
    std::uint64_t n;
    if (!scaled_and_rounded(parts, decimals, lead - (parts.negative ? 1 : 0), n) || (parts.negative && lead == 1)) {
        return render::fill_asterisks(out, width);
    }
    const auto whole = static_cast<std::uint32_t>(n / power_of_ten[decimals]);
    const auto fraction = static_cast<std::uint32_t>(n - whole * power_of_ten[decimals]);
    // The integer digits, then the first four decimals (or all, padded with zeros).
    const std::uint32_t beyond = static_cast<std::uint32_t>(power_of_ten[decimals - upper_decimals]);
    const std::uint32_t below = static_cast<std::uint32_t>(power_of_ten[4 - upper_decimals]);
    const std::uint64_t digits = render::digits_of_lanes(whole | std::uint64_t{fraction / beyond * below} << 32);
    const std::uint64_t columns = render::blank_leading_zeros<lead>(digits >> (8 * (4 - lead)), parts.negative);
    const std::uint64_t first_decimals = digits >> 32;
    std::memcpy(out, &columns, lead);
    out[lead] = '.';
    std::memcpy(out + lead + 1, &first_decimals, upper_decimals);
    if constexpr (decimals > 4) render::put_exact_digits<decimals - 4>(out + width, fraction % beyond);
    return out + width;
}

#if TIDES_COORDINATE_FAST
// F11.6: four columns before the point, as F8.3's, then six decimals as two pieces of three.
char* render_coordinate(char* out, float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t magnitude = bits & 0x7fffffffu;
    if (magnitude >= 0x461c4000u) [[unlikely]] {  // 10^4
        return render_fixed_shape<11, 6>(out, value);
    }
    const auto n = static_cast<std::uint64_t>(
        _mm_cvtsd_si64(_mm_set_sd(static_cast<double>(std::bit_cast<float>(magnitude)) * 1e6)));
    const bool negative = bits >> 31 != 0;
    if (n >= (negative ? 1000000000u : 10000000000u)) return render::fill_asterisks(out, 11);
    const auto whole = static_cast<std::uint32_t>(n / 1000000);
    const auto fraction = static_cast<std::uint32_t>(n - std::uint64_t{whole} * 1000000);
    const std::uint32_t upper = fraction / 1000;
    const std::uint32_t upper_digits = render::point_and_three_digits[upper];
    const std::uint64_t first =
        render::four_integer_columns[whole + (negative ? render::negative_integer_columns : 0)] |
        std::uint64_t{upper_digits} << 32;
    // The last column of the first word again, then the last three decimals.
    const std::uint32_t second =
        upper_digits >> 24 | (render::point_and_three_digits[fraction - upper * 1000] & 0xffffff00u);
    std::memcpy(out, &first, 8);
    std::memcpy(out + 7, &second, 4);
    return out + 11;
}
#endif

[[gnu::noinline]] char* render_fixed_any(char* out, float value, int width, int decimals) {
    if (width <= 0) return out;
    const render::FloatParts parts = render::take_apart(value);
    if (!parts.finite) return render::render_not_finite(out, value, width);
    if (width > widest_integer_field || decimals < 0 || decimals > most_integer_decimals) {
        return render::render_fixed_general(out, value, width, decimals);
    }
    // Room for integer digits: a rendering always has one, "0.500".
    const int integer_room = width - 1 - decimals - (parts.negative ? 1 : 0);
    std::uint64_t n;
    if (integer_room < 1 || !scaled_and_rounded(parts, decimals, integer_room, n)) {
        return render::fill_asterisks(out, width);
    }
    char* end = out + width;
    char* point = render::put_low_digits(end, n, decimals) - 1;
    *point = '.';
    char* first = render::put_digits(point, n);
    if (parts.negative) *--first = '-';
    render::pad_to(out, first);
    return end;
}

}  // namespace

char* render_fixed(char* out, float value, int width, int decimals) {
    if constexpr (std::endian::native == std::endian::little) {
#if TIDES_COORDINATE_FAST
        if (width == 11 && decimals == 6) return render_coordinate(out, value);
#else
        if (width == 11 && decimals == 6) return render_fixed_shape<11, 6>(out, value);
#endif
        if (width == 8 && decimals == 3) return render_fixed_shape<8, 3>(out, value);
    }
    return render_fixed_any(out, value, width, decimals);
}

}  // namespace tides
