// The small valid case that end-to-end tables change one thing at a time: one position at
// (0.75, 0.25) in element 1 of the unit square, and a database of one constituent whose four
// nodes all carry the same values, so the position's data line is known without arithmetic.
#pragma once

#include <string>
#include <vector>

#include "support/expected.h"
#include "support/fixtures.h"
#include "support/tool_case.h"

namespace tides_test {

// Node m's block: elevation 0.5 at 10 degrees, east 0.1 at 20, north 0.2 at 30.
inline std::string node_blocks(int first, int last) {
    std::string text;
    for (int m = first; m <= last; ++m) text += std::to_string(m) + " 0.5 10.0\n0.1 20.0\n0.2 30.0\n";
    return text;
}

inline const std::string base_in = "1\n0.75 0.25\n";
inline const std::string m2_line = constituent_line("M2");
// Blocks on lines 4-6, 7-9, 10-12, 13-15.
inline const std::string base_tdb = "1\n" + m2_line + "4\n" + node_blocks(1, 4);
inline const std::vector<Entry> base_case = {{"tides.in", Make::file, base_in},
                                             {"coastdata.grd", Make::file, square_mesh},
                                             {"coastdata.tdb", Make::file, base_tdb}};

inline const std::string data_line_of_base =
    "    0.750000     0.250000   0.50000E+00    10.000    0.10000E+00    20.000    0.20000E+00    30.000\n";
inline const std::string block_of_base = position_block("   0.750000", "   0.250000");
inline const std::string report_of_base = element_report("       1", "       1       2       3");
inline const std::string results_of_base = results_header + constituent_heading("M2") + data_line_of_base;

inline std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t k = 0; k < times; ++k) text += piece;
    return text;
}

}  // namespace tides_test
