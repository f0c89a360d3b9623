// Tables indexed by the numbers that input lines give (entry 0 unused) grow to the largest
// number used, so memory follows the input and no capacity is fixed.
#pragma once

#include <cstdint>
#include <vector>

namespace tides {

// Makes table[number] valid; a negative number changes nothing.
template <class T>
void grow_to(std::vector<T>& table, std::int32_t number) {
    if (number >= 0 && static_cast<std::size_t>(number) >= table.size()) {
        table.resize(static_cast<std::size_t>(number) + 1);
    }
}

}  // namespace tides
