// Fw.d from the exact binary value in 64-bit integers. With |value| = m * 2^e, m < 2^24, the
// rendering is the integer n = round(m * 2^e * 10^d), ties to even, written with a point before
// its last d digits. For e < 0 that is (m * 10^d) / 2^-e rounded, and m * 10^d < 2^24 * 10^11
// < 2^61 leaves room for the remainder test; for e >= 0 the value is an integer and n is a
// product. Fields wider than 19 columns or with more than 11 decimals go to std::to_chars.
#include "records/field_render.h"

#include "records/render_support.h"

namespace tides {

namespace {

using render::power_of_ten;

constexpr int widest_integer_field = 19;  // n and 10^(w-1) stay below 2^63
constexpr int most_integer_decimals = 11;

// `known_decimals` is the count of decimals when it is fixed at compile time (the shapes the
// tool writes), so that the divisions by 10^d become multiplications; -1 takes `decimals`.
template <int known_decimals>
char* render_fixed_exact(char* out, const render::FloatParts& parts, int width, int decimals) {
    if constexpr (known_decimals >= 0) decimals = known_decimals;
    // Room for integer digits: a rendering always has one, "0.500".
    const int integer_room = width - 1 - decimals - (parts.negative ? 1 : 0);
    if (integer_room < 1) return render::fill_asterisks(out, width);
    std::uint64_t n;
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
        if (parts.exponent >= 37) return render::fill_asterisks(out, width);
        const std::uint64_t whole = std::uint64_t{parts.mantissa} << parts.exponent;
        if (whole >= power_of_ten[integer_room]) return render::fill_asterisks(out, width);
        n = whole * power_of_ten[decimals];
    }
    // A rounding may carry into one more integer digit: 999.9996 at F8.3 is 1000.000.
    if (n >= power_of_ten[integer_room + decimals]) return render::fill_asterisks(out, width);
    char* end = out + width;
    char* first = render::put_low_digits(end, n, decimals);
    *--first = '.';
    first = render::put_digits(first, n);
    if (parts.negative) *--first = '-';
    render::pad_to(out, first);
    return end;
}

}  // namespace

char* render_fixed(char* out, float value, int width, int decimals) {
    if (width <= 0) return out;
    const render::FloatParts parts = render::take_apart(value);
    if (!parts.finite) return render::render_not_finite(out, value, width);
    if (width > widest_integer_field || decimals < 0 || decimals > most_integer_decimals) {
        return render::render_fixed_general(out, value, width, decimals);
    }
    switch (decimals) {
        case 3:
            return render_fixed_exact<3>(out, parts, width, decimals);
        case 6:
            return render_fixed_exact<6>(out, parts, width, decimals);
        default:
            return render_fixed_exact<-1>(out, parts, width, decimals);
    }
}

}  // namespace tides
