// The tables of digit_tables.h, made at compile time.
#include "render/digit_tables.h"

namespace tides::render {

namespace {

constexpr std::array<std::uint32_t, 11000> make_four_integer_columns() {
    std::array<std::uint32_t, 11000> columns{};
    for (std::size_t index = 0; index < columns.size(); ++index) {
        const bool negative = index >= negative_integer_columns;
        std::uint32_t whole = static_cast<std::uint32_t>(negative ? index - negative_integer_columns : index);
        char text[4] = {' ', ' ', ' ', ' '};
        int at = 3;
        do {
            text[at--] = static_cast<char>('0' + whole % 10);
            whole /= 10;
        } while (whole != 0);
        if (negative) text[at] = '-';
        columns[index] = static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
                         static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
                         static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
                         static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24;
    }
    return columns;
}

constexpr std::array<std::uint32_t, 1000> make_point_and_three_digits() {
    std::array<std::uint32_t, 1000> words{};
    for (std::uint32_t n = 0; n < words.size(); ++n) {
        words[n] = '.' | ('0' + n / 100) << 8 | ('0' + n / 10 % 10) << 16 | ('0' + n % 10) << 24;
    }
    return words;
}

}  // namespace

constexpr std::array<std::uint32_t, 11000> four_integer_columns = make_four_integer_columns();
constexpr std::array<std::uint32_t, 1000> point_and_three_digits = make_point_and_three_digits();

}  // namespace tides::render
