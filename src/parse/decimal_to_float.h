// The last step of reading a real: from the significant digits of a decimal number, as a scan of
// its text found them, to the nearest 32-bit float (ties to even), rounded once. Relies on the
// scanner having found the digits and the decimal magnitude; the digits themselves are looked at
// again only for numbers the fast ways cannot decide. The common case is inline.
#pragma once

#include <cstdint>

#include "parse/parse_status.h"

namespace tides {

// A non-zero decimal 0.d1 d2 d3 ... x 10^magnitude whose digits d1 (not 0), d2, ... are the
// digit characters from `first` up to `end`; other characters in between (a point, blanks of a
// fixed field) are not digits and are passed over.
struct SignificantDigits {
    const char* first = nullptr;
    const char* end = nullptr;
    std::uint64_t leading = 0;       // the first min(count, 19) digits as an integer
    std::int64_t count = 0;          // number of digits, at least 1
    std::int64_t nonzero_count = 0;  // number of digits up to the last non-zero one
    std::int64_t magnitude = 0;      // any size: the scanner saturates exponents far out
};

// ok with the value (signed, a zero of the right sign on underflow), or out_of_range when the
// value rounds beyond the largest finite float. Complete on its own, but reached only through
// significant_digits_to_float.
ParseStatus round_significant_digits(const SignificantDigits& digits, bool negative, float& value);

// The same, trying inline first way 1 of three: at most 8 digits, forming an integer w < 2^24,
// with a power of ten 10^0..10^10. The integer and the power are exact floats, so one float
// multiply or divide rounds the exact value once.
inline ParseStatus significant_digits_to_float(const SignificantDigits& digits, bool negative, float& value) {
    static constexpr float exact_powers[] = {1e10f, 1e9f, 1e8f, 1e7f, 1e6f, 1e5f, 1e4f, 1e3f, 1e2f, 1e1f, 1e0f,
                                             1e1f,  1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    std::int64_t q = digits.magnitude - digits.count;  // the value is leading x 10^q
    if (digits.count <= 8 && digits.leading < (std::uint64_t{1} << 24) && q >= -10 && q <= 10) {
        float f = static_cast<float>(static_cast<std::uint32_t>(digits.leading));
        f = q >= 0 ? f * exact_powers[q + 10] : f / exact_powers[q + 10];
        value = negative ? -f : f;
        return ParseStatus::ok;
    }
    return round_significant_digits(digits, negative, value);
}

}  // namespace tides
