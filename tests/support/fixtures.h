// Small input files for tests: the unit-square mesh of two elements and a database builder.
#pragma once

#include <string>
#include <vector>

namespace tides_test {

// Nodes 1 (0,0), 2 (1,0), 3 (1,1), 4 (0,1); element 1 is nodes 1 2 3, element 2 nodes 1 3 4,
// both counter-clockwise.
inline const char* const square_mesh =
    "unit square\n"
    "2 4\n"
    "1 0.0 0.0\n"
    "2 1.0 0.0\n"
    "3 1.0 1.0\n"
    "4 0.0 1.0\n"
    "1 3 1 2 3\n"
    "2 3 1 3 4\n";

// A constituent line in its columns (E21.10, F11.7, F13.8, 2X, A10), name padded to 10.
inline std::string constituent_line(const std::string& name) {
    std::string padded = name;
    padded.resize(10, ' ');
    return "     0.1405189025E-03  1.0000000   0.00000000  " + padded + "\n";
}

// One node block: record 1 "node pairs", records 2 and 3 the velocity pairs.
struct NodeBlock {
    std::string elevation;  // "amp pha amp pha ..." for every constituent
    std::string east;
    std::string north;
    int node = 0;  // the number heading the block; 0 for its place in the file
};

inline std::string database(const std::vector<std::string>& names, const std::vector<NodeBlock>& blocks) {
    std::string text = std::to_string(names.size()) + "\n";
    for (const auto& name : names) text += constituent_line(name);
    text += std::to_string(blocks.size()) + "\n";
    for (std::size_t n = 0; n < blocks.size(); ++n) {
        const int node = blocks[n].node != 0 ? blocks[n].node : static_cast<int>(n + 1);
        text += std::to_string(node) + " " + blocks[n].elevation + "\n";
        text += blocks[n].east + "\n";
        text += blocks[n].north + "\n";
    }
    return text;
}

}  // namespace tides_test
