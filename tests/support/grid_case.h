// Seeded grid cases for the tests that compare the designs and the model with the reference
// design: a jittered grid of n x n nodes, a database whose blocks are written in several free
// forms (blank-separated, commas, tabs, D exponents), and positions inside, on rows of nodes,
// outside and far away, with irregular blocks, a wrong node number or an early end of the file
// where asked; and the table of irregular cases that both tests take.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/fixtures.h"
#include "support/run_tool.h"

namespace tides_test {

// What a grid case's database and positions hold besides the regular: a block carrying another
// node's number, blocks whose first record runs over two lines (legal where the block is loaded,
// the rest of a pass that passes over one is a line behind), a file that ends after the first
// line of a block, and a first group of positions in the cell whose lowest node is `first_cell`.
struct GridOptions {
    int wrong_node = 0;
    std::vector<int> irregular;
    int ends_in = 0;
    int first_cell = 0;
    int first_positions = 0;
};

// A jittered grid of n x n nodes, two counter-clockwise elements per cell, a database of three
// constituents whose blocks are written in several free forms, and positions all over.
inline void write_grid_case(const ScratchDir& dir, int n, int positions, std::uint32_t seed,
                            const GridOptions& options = {}) {
    const int wrong_node = options.wrong_node;
    std::vector<float> xs(static_cast<std::size_t>(n * n) + 1), ys(xs.size());
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f), unit(0.0f, 1.0f);
    std::string grd = "grid\n" + std::to_string(2 * (n - 1) * (n - 1)) + " " + std::to_string(n * n) + "\n";
    auto node = [n](int i, int j) { return j * n + i + 1; };
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const float x = -70.0f + 0.01f * (static_cast<float>(i) + (i > 0 && i < n - 1 ? jitter(rng) : 0.0f));
            const float y = 40.0f + 0.01f * (static_cast<float>(j) + (j > 0 && j < n - 1 ? jitter(rng) : 0.0f));
            grd += std::to_string(node(i, j)) + " " + std::to_string(x) + " " + std::to_string(y) + "\n";
            xs[static_cast<std::size_t>(node(i, j))] = x;
            ys[static_cast<std::size_t>(node(i, j))] = y;
        }
    }
    int e = 0;
    for (int j = 0; j + 1 < n; ++j) {
        for (int i = 0; i + 1 < n; ++i) {
            const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
            grd += std::to_string(++e) + " 3 " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) +
                   "\n";
            grd += std::to_string(++e) + " 3 " + std::to_string(a) + " " + std::to_string(c) + " " + std::to_string(d) +
                   "\n";
        }
    }
    std::string tdb =
        "3\n" + constituent_line("M2") + constituent_line("S2") + constituent_line("K1") + std::to_string(n * n) + "\n";
    for (int m = 1; m <= n * n; ++m) {
        const char* separator = m % 7 == 0 ? ", " : m % 11 == 0 ? "\t" : " ";
        for (int q = 0; q < 3; ++q) {
            std::string record = q == 0 ? std::to_string(m == wrong_node ? m + 1 : m) : "";
            for (int k = 0; k < 3; ++k) {
                const std::string amp = std::to_string(unit(rng));
                const std::string pha = std::to_string(720.0f * unit(rng) - 180.0f);
                const bool split =
                    q == 0 && k == 0 &&
                    std::find(options.irregular.begin(), options.irregular.end(), m) != options.irregular.end();
                record += (record.empty() ? "" : separator) + (m % 13 == 0 ? amp + "D0" : amp) +
                          (split ? "\n" : separator) + pha;
            }
            tdb += record + "\n";
            if (m == options.ends_in) break;
        }
        if (m == options.ends_in) break;
    }
    std::string in = std::to_string(positions) + "\n";
    for (int p = 0; p < options.first_positions; ++p) {
        // The centroid of one of the two elements of the cell, whose nodes are a, a + 1,
        // a + n + 1 and a + n.
        const int a = options.first_cell, c = a + n + 1, other = p % 2 == 0 ? a + 1 : a + n;
        const std::size_t at[3] = {static_cast<std::size_t>(a), static_cast<std::size_t>(other),
                                   static_cast<std::size_t>(c)};
        const float x = (xs[at[0]] + xs[at[1]] + xs[at[2]]) / 3.0f, y = (ys[at[0]] + ys[at[1]] + ys[at[2]]) / 3.0f;
        in += std::to_string(x) + " " + std::to_string(y) + "\n";
    }
    for (int p = options.first_positions; p < positions; ++p) {
        float x = -70.0f + 0.01f * static_cast<float>(n - 1) * (1.4f * unit(rng) - 0.2f);
        float y = 40.0f + 0.01f * static_cast<float>(n - 1) * (1.4f * unit(rng) - 0.2f);
        if (p % 17 == 0) x += 360.0f;                                    // far outside
        if (p % 19 == 0) y = 40.0f + 0.01f * static_cast<float>(p % n);  // on a row of nodes
        in += std::to_string(x) + " " + std::to_string(y) + "\n";
    }
    dir.write("coastdata.grd", grd);
    dir.write("coastdata.tdb", tdb);
    dir.write("tides.in", in);
}

// A grid case of `n` x `n` nodes and `positions` positions from `seed`, and what a run of the
// reference design on it gives: the positions that complete before the failing one, or -1 when
// none fails.
struct GridCase {
    const char* what;
    int n;
    std::uint32_t seed;
    GridOptions options;
    int fails_after;
    int positions = 400;
};

// Irregular blocks, the first `first_positions` positions in the cell of `first_cell`, a wrong
// node number and an early end where asked.
inline GridOptions irregular_blocks(std::vector<int> blocks, int first_cell, int first_positions, int wrong_node = 0,
                                    int ends_in = 0) {
    GridOptions options;
    options.irregular = std::move(blocks);
    options.first_cell = first_cell;
    options.first_positions = first_positions;
    options.wrong_node = wrong_node;
    options.ends_in = ends_in;
    return options;
}

// Blocks whose first record runs over two lines, at the start, in the middle and at the end of
// the database, with a node error and the end of the file inside and after them, and a file that
// ends before its last block: the fast design replays the sequential loader's reads for the
// positions that need them, so it gives the same harmonics, or fails at the same position with
// the same diagnostic; the positions that read the irregular block themselves complete first.
inline std::vector<GridCase> irregular_block_cases() {
    constexpr int n = 12;
    const int middle = 5 * n + 6, last = n * n;
    const auto irregular = [](const char* what, GridOptions options, int fails_after) {
        return GridCase{what, n, 7, std::move(options), fails_after};
    };
    return {
        irregular("the first block", irregular_blocks({1}, 1, 40), 40),
        irregular("a block in the middle", irregular_blocks({middle}, middle, 40), 40),
        irregular("the last block", irregular_blocks({last}, last - n - 1, 40), -1),
        irregular("the last two rows of blocks",
                  irregular_blocks({last - n - 1, last - n, last - 1, last}, last - n - 1, 40), 0),
        irregular("a node error after the irregular block", irregular_blocks({middle}, middle, 10, middle + n), 1),
        irregular("the file ends inside the irregular block", irregular_blocks({middle}, middle, 10, 0, middle), 0),
        irregular("the file ends after the irregular block", irregular_blocks({middle}, middle, 10, 0, middle + n + 1),
                  0),
        irregular("the file ends before the last block", irregular_blocks({}, 0, 0, 0, last - 3), 0),
    };
}

}  // namespace tides_test
