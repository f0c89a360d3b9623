// The last step of reading a real: from the significant digits of a decimal number, as a scan of
// its text found them, to the nearest 32-bit float (ties to even), rounded once. Relies on the
// scanner having found the digits and the decimal magnitude; the digits themselves are looked at
// again only for numbers the fast ways cannot decide.
#pragma once

#include <cstdint>

#include "records/number_parse.h"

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
// value rounds beyond the largest finite float.
ParseStatus significant_digits_to_float(const SignificantDigits& digits, bool negative, float& value);

}  // namespace tides
