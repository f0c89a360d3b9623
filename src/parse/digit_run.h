// Eight decimal digits read as one 64-bit word: a test that all eight bytes are digits and their
// value from a few multiplications, in place of eight dependent steps of one digit each. Relies on
// a little-endian machine, where the first character of the word is its lowest byte.
#pragma once

#include <bit>
#include <cstdint>

namespace tides {

static_assert(std::endian::native == std::endian::little, "digit words are read as little-endian");

inline bool all_eight_digits(std::uint64_t word) {
    std::uint64_t x = word ^ 0x3030303030303030;  // digits become bytes 0..9
    // A byte is no digit when its low seven bits reach 10 (adding 0x76 sets its top bit, with no
    // carry into the next byte as the byte is at most 0x7f) or its top bit is set already.
    return ((((x & 0x7f7f7f7f7f7f7f7f) + 0x7676767676767676) | x) & 0x8080808080808080) == 0;
}

// The value of eight digit characters, the first the most significant.
inline std::uint64_t eight_digits_value(std::uint64_t word) {
    std::uint64_t v = word ^ 0x3030303030303030;
    // Every even byte becomes 10 x itself + the next byte: the pairs 00..99, with no carry.
    v = v * 10 + (v >> 8);
    // Pairs 0 and 2 times 10^6 and 10^2, pairs 1 and 3 times 10^4 and 1, summed in bits 32..63;
    // the low halves of the products stay below 2^32, so no carry reaches the sum.
    std::uint64_t pairs_0_2 = v & 0x000000ff000000ff;
    std::uint64_t pairs_1_3 = (v >> 16) & 0x000000ff000000ff;
    return (pairs_0_2 * (100 + (std::uint64_t{1000000} << 32)) + pairs_1_3 * (1 + (std::uint64_t{10000} << 32))) >> 32;
}

}  // namespace tides
