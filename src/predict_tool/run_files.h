// What tides_predict reads of a tides_coastdata run: the constituent lines of coastdata.tdb
// (names, frequencies, nodal factors, equilibrium arguments), the tables of tides.out (every
// chosen position's coordinates as written and its amplitudes and phases, kept as the two
// components A cos G and A sin G that the sum uses), and from tides.dia the positions that drew
// the outside-the-mesh warning. Every number is read into the double std::from_chars gives;
// a file that does not have the layout of the run's outputs, or does not belong with the
// others, is refused with one line naming the file and, where one applies, the line.
// Relies on line_reader.h and command_line.h.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "predict_tool/command_line.h"

namespace tides::predict_tool {

struct DatabaseConstituent {
    std::string name;  // blanks around it removed
    double freq = 0, nfact = 0, eqarg = 0;  // rad/s, factor, degrees
    long line = 0;
};

std::vector<DatabaseConstituent> read_database_header(const std::string& path);

// An allocator whose resize leaves new values unset instead of zero, so that the pages of a
// table's constants are first touched by the threads that fill them, not zeroed by one thread
// beforehand. Every value of a table is stored before it is read.
template <class T>
struct UnsetAllocator : std::allocator<T> {
    UnsetAllocator() = default;
    template <class U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using Components = std::vector<double, UnsetAllocator<double>>;

struct PositionTable {
    std::size_t total = 0;               // positions in tides.out
    std::size_t nhc = 0;                 // constituents kept
    std::vector<long> numbers;           // chosen positions, ascending, from 1
    std::vector<std::string> lon, lat;   // as written in tides.out, blanks removed
    std::vector<char> outside;           // 1 for a position that drew the warning
    // Quantity q (0 elevation, 1 east, 2 north): a[q][i * nhc + k] = A cos G, b likewise
    // A sin G, for chosen position i and kept constituent k.
    std::array<Components, 3> a, b;
};

// Reads tides.out, checking its tables against the database's constituents; keeps only the
// constituents with keep[k] set and the positions in `chosen` (all when empty).
PositionTable read_results(const std::string& path, const std::vector<DatabaseConstituent>& database,
                           const std::vector<bool>& keep, const std::vector<PositionRange>& chosen);

// What tides.dia says of the positions: how many element reports it holds, and the numbers
// (from 1, ascending) of the positions that drew the outside-the-mesh warning. Read without
// tides.out, so that it can be read while tides.out is.
struct OutsideReports {
    std::size_t reports = 0;
    std::vector<long> warned;
};
OutsideReports scan_outside(const std::string& path);

// Per chosen position (`numbers`, ascending, of the `total` in tides.out), 1 for one that drew
// the warning; refuses a tides.dia whose count of reports is not `total`.
std::vector<char> outside_marks(const OutsideReports& scan, const std::string& path, const std::vector<long>& numbers,
                                std::size_t total);

}  // namespace tides::predict_tool
