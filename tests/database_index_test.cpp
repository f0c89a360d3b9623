// The database read once against the sequential loader: for every triple of nodes, when the index
// kept all three blocks, the sequential load of that triple succeeds and loads the same floats; on a
// well-formed database every block is kept. Malformed databases show the blocks that must not be
// kept (a four-line block, a missing block, a bad token, a short file, a record over two lines).
// For every triple, kept or not, the replay from the index's noted places gives what the
// sequential load gives: the same floats, or the same diagnostic line, or the same node error.
// A database of several megabytes shows the pass over windows and pieces of windows: blocks,
// line ends and carriage returns across their boundaries, a record longer than a window, and a
// file that ends without a line end or inside a block.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "input/constituent_database.h"
#include "input/indexed_database.h"
#include "failures/file_failure.h"
#include "support/fixtures.h"
#include "support/run_tool.h"

namespace tides {
namespace {

using tides_test::database;
using tides_test::NodeBlock;
using tides_test::ScratchDir;

constexpr int node_count = 9;

std::vector<NodeBlock> blocks_of(int count) {
    std::vector<NodeBlock> blocks;
    for (int m = 1; m <= count; ++m) {
        const std::string a = std::to_string(m);
        blocks.push_back({a + ".5 " + a + "1.25 0." + a + " -" + a, "1" + a + " 2" + a + " 3 4", a + "e-3 359.9 5 6"});
    }
    return blocks;
}

// Number of the line that holds record r (0, 1, 2) of the block of node m.
std::size_t block_line(int m, int r) {
    return 2 + 2 + 3 * static_cast<std::size_t>(m - 1) + static_cast<std::size_t>(r);
}

std::string edit_lines(const std::string& text, const std::function<void(std::vector<std::string>&)>& edit) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    edit(lines);
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

// What a load of one triple gave: the floats of the three slots, or the failure.
std::string load_outcome(const std::function<void(NodeHarmonics&)>& load, std::int32_t nhc) {
    NodeHarmonics harmonics;
    try {
        load(harmonics);
    } catch (const FileFailure& failure) {
        return std::string("failure: ") + failure.what();
    } catch (const NodeError& error) {
        return "node error: " + std::to_string(error.sought) + " " + std::to_string(error.found);
    }
    std::string text;
    for (int s = 1; s <= 3; ++s) {
        for (std::int32_t k = 1; k <= nhc; ++k) {
            for (const AmplitudePhase& value : harmonics.slot(s)[static_cast<std::size_t>(k)].quantities) {
                text += std::to_string(std::bit_cast<std::uint32_t>(value.amp)) + " " +
                        std::to_string(std::bit_cast<std::uint32_t>(value.pha)) + " ";
            }
        }
    }
    return text;
}

// The replay of every ascending triple of nodes 1 .. node_count + 1 against the sequential load.
void check_replays(const std::string& name, const DatabaseIndex& index) {
    if (!index.usable) return;
    RecordInput sequential_input, replay_input;
    for (int a = 1; a <= node_count + 1; ++a) {
        for (int b = a + 1; b <= node_count + 1; ++b) {
            for (int c = b + 1; c <= node_count + 1; ++c) {
                SCOPED_TRACE("replay of " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
                const std::int32_t nn[3] = {a, b, c}, no[3] = {2, 3, 1};
                const std::string sequential = load_outcome(
                    [&](NodeHarmonics& h) {
                        ConstituentTable constituents;
                        load_node_harmonics(sequential_input, name, nn, no, constituents, h);
                    },
                    index.constituents.nhc);
                const std::string replayed =
                    load_outcome([&](NodeHarmonics& h) { replay_node_harmonics(index, name, nn, no, replay_input, h); },
                                 index.constituents.nhc);
                EXPECT_EQ(replayed, sequential);
            }
        }
    }
}

// Checks every ascending triple of nodes 1 .. node_count; returns how many were kept.
int check_all_triples(const ScratchDir& dir, const std::string& tdb) {
    dir.write("coastdata.tdb", tdb);
    const std::string name = (dir.path() / "coastdata.tdb").string();
    std::vector<std::int32_t> nodes;
    for (int m = 1; m <= node_count + 1; ++m) nodes.push_back(m);
    DatabaseIndex index = index_database(name, nodes, 3);
    check_replays(name, index);
    int kept = 0;
    for (int a = 1; a <= node_count; ++a) {
        for (int b = a + 1; b <= node_count; ++b) {
            for (int c = b + 1; c <= node_count; ++c) {
                const std::int32_t rows[3] = {index.row(a), index.row(b), index.row(c)};
                if (rows[0] < 0 || rows[1] < 0 || rows[2] < 0) continue;
                ++kept;
                SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
                RecordInput tdb_input;
                ConstituentTable constituents;
                NodeHarmonics harmonics;
                const std::int32_t nn[3] = {a, b, c}, no[3] = {3, 1, 2};
                try {
                    load_node_harmonics(tdb_input, name, nn, no, constituents, harmonics);
                } catch (const std::exception& failure) {
                    ADD_FAILURE() << "the sequential load fails: " << failure.what();
                    continue;
                }
                EXPECT_EQ(constituents.nhc, index.constituents.nhc);
                const std::size_t nhc = static_cast<std::size_t>(constituents.nhc);
                for (int ii = 0; ii < 3; ++ii) {
                    const std::vector<Harmonic>& slot = harmonics.slot(no[ii]);
                    for (std::size_t k = 1; k <= nhc; ++k) {
                        const Harmonic& kept = index.harmonic(static_cast<std::int32_t>(k - 1), rows[ii]);
                        for (std::size_t q = 0; q < quantity_count; ++q) {
                            EXPECT_EQ(kept.quantities[q].amp, slot[k].quantities[q].amp);
                            EXPECT_EQ(kept.quantities[q].pha, slot[k].quantities[q].pha);
                        }
                    }
                }
            }
        }
    }
    return kept;
}

TEST(DatabaseIndex, KeptBlocksAreTheBlocksTheSequentialLoaderLoads) {
    const std::string good = database({"M2", "K1"}, blocks_of(node_count));
    struct Case {
        const char* what;
        std::string tdb;
        bool all_kept;
    };
    const Case cases[] = {
        {"well formed", good, true},
        {"line ends CR LF",
         [&] {
             std::string crlf;
             for (char ch : good) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
             return crlf;
         }(),
         true},
        {"no line end at the end", good.substr(0, good.size() - 1), true},
        {"commas and extra values", edit_lines(good, [](auto& l) { l[block_line(4, 1)] = "14 , 24,3,4 99 junk"; }),
         true},
        {"a four-line block", edit_lines(good, [](auto& l) { l.insert(l.begin() + block_line(4, 2) + 1, "x"); }),
         false},
        {"a record over two lines",
         edit_lines(good,
                    [](auto& l) {
                        l[block_line(5, 0)] = "5 5.5 51.25";
                        l.insert(l.begin() + block_line(5, 0) + 1, "0.5 -5");
                    }),
         false},
        {"a missing block",
         edit_lines(good, [](auto& l) { l.erase(l.begin() + block_line(6, 0), l.begin() + block_line(7, 0)); }), false},
        {"a bad token", edit_lines(good, [](auto& l) { l[block_line(3, 2)] = "1.2.3 1 1 1"; }), false},
        {"a blank record", edit_lines(good, [](auto& l) { l.insert(l.begin() + block_line(7, 0), ""); }), false},
        {"a short file", good.substr(0, good.find("\n8 ") + 1), false},
        {"a bad header", edit_lines(good, [](auto& l) { l[0] = "two"; }), false},
        // A first record over two lines: the sequential loader reads such a block when it loads
        // it, and passing over it leaves the rest of its pass a line behind.
        {"the first block's first record over two lines",
         edit_lines(good,
                    [](auto& l) {
                        l[block_line(1, 0)] = "1 1.5 11.25";
                        l.insert(l.begin() + block_line(1, 0) + 1, "0.1 -1");
                    }),
         false},
        {"the last block's first record over two lines",
         edit_lines(good,
                    [](auto& l) {
                        l[block_line(9, 0)] = "9 9.5";
                        l.insert(l.begin() + block_line(9, 0) + 1, "91.25 0.9 -9");
                    }),
         false},
        {"two blocks over four lines, blank lines between their values",
         edit_lines(good,
                    [](auto& l) {
                        l.insert(l.begin() + block_line(6, 1), "");
                        l.insert(l.begin() + block_line(3, 2) + 1, "");
                    }),
         false},
        {"a record over two lines, then the file ends inside the next block",
         edit_lines(good,
                    [](auto& l) {
                        l[block_line(4, 0)] = "4 4.5 41.25";
                        l.insert(l.begin() + block_line(4, 0) + 1, "0.4 -4");
                        l.resize(block_line(6, 1));
                    }),
         false},
        {"a record over two lines, then a block of another node",
         edit_lines(good,
                    [](auto& l) {
                        l[block_line(2, 0)] = "2 2.5 21.25";
                        l.insert(l.begin() + block_line(2, 0) + 1, "0.2 -2");
                        l[block_line(5, 0) + 1] = "7 5.5 51.25 0.5 -5";
                    }),
         false},
        {"a record over two lines, its values in repeat counts",
         edit_lines(good,
                    [](auto& l) {
                        l[block_line(7, 0)] = "7 2*7.5";
                        l.insert(l.begin() + block_line(7, 0) + 1, "2*-7");
                    }),
         false},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int kept = check_all_triples(dir, c.tdb);
        if (c.all_kept) {
            EXPECT_EQ(kept, node_count * (node_count - 1) * (node_count - 2) / 6);
        } else {
            EXPECT_LT(kept, node_count * (node_count - 1) * (node_count - 2) / 6);
        }
    }
}

// The value of place i (0 .. 3: amp pha amp pha) of quantity q in the block of node m.
std::string large_value(int m, int q, int i) {
    return std::to_string(m % 1000) + "." + std::to_string((m * 7 + q * 4 + i) % 1000);
}

TEST(DatabaseIndex, ALargeDatabaseIsReadAcrossItsWindows) {
    constexpr int block_count = 90000;  // some 10 MB: more than one window of the pass
    constexpr int long_record_block = 40000;
    std::vector<NodeBlock> blocks;
    for (int m = 1; m <= block_count; ++m) {
        std::string records[quantity_count];
        for (std::size_t q = 0; q < quantity_count; ++q) {
            for (int i = 0; i < 4; ++i) records[q] += (i > 0 ? " " : "") + large_value(m, static_cast<int>(q), i);
        }
        // Blocks of uneven lengths, so that the boundaries fall at every place of a block.
        records[1] += std::string(static_cast<std::size_t>(m * 13 % 29), ' ');
        if (m == long_record_block) records[2] += std::string(std::size_t{9} << 20, ' ');
        blocks.push_back({records[0], records[1], records[2]});
    }
    const std::string lf = database({"M2", "K1"}, blocks);
    std::string crlf;
    for (char ch : lf) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    const int cut_block = block_count - 3;  // a block the file may end in
    const auto line_start = [&](std::size_t line) {
        std::size_t at = 0;
        for (std::size_t l = 0; l < line; ++l) at = lf.find('\n', at) + 1;
        return at;
    };
    struct Case {
        const char* what;
        std::string tdb;
        int whole_blocks;  // the blocks the file holds whole
        int last_needed;
    };
    const Case cases[] = {
        {"line ends LF", lf, block_count, block_count},
        {"line ends CR LF", crlf, block_count, block_count},
        {"no line end at the end", lf.substr(0, lf.size() - 1), block_count, block_count},
        {"the file ends inside a block", lf.substr(0, line_start(block_line(cut_block, 1)) + 5), cut_block - 1,
         block_count},
        {"the file ends after two records of a block", lf.substr(0, line_start(block_line(cut_block, 2))),
         cut_block - 1, block_count},
        {"reading stops after the highest node needed", crlf, block_count, block_count - 2},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::int32_t> nodes;
        for (int m = 1; m <= c.last_needed; m += 5) nodes.push_back(m);
        nodes.push_back(long_record_block);
        nodes.push_back(c.last_needed);
        std::sort(nodes.begin(), nodes.end());
        nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
        dir.write("coastdata.tdb", c.tdb);
        const std::string name = (dir.path() / "coastdata.tdb").string();
        // Where each block begins: the line after the header and three lines a block.
        std::vector<std::int64_t> block_begins{0};
        for (std::size_t at = 0, line = 0; (at = c.tdb.find('\n', at)) != std::string::npos; ++line) {
            ++at;
            if (line + 1 >= block_line(1, 0) && (line + 1 - block_line(1, 0)) % 3 == 0) block_begins.push_back(at);
        }
        for (const int threads : {1, 3}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            const DatabaseIndex index = index_database(name, nodes, threads);
            ASSERT_TRUE(index.usable);
            // Where the pass stopped: after the highest node needed, or at the block the file ends in.
            const std::int32_t last = std::min(c.whole_blocks, c.last_needed) + 1;
            EXPECT_EQ(index.resume_block, last);
            EXPECT_EQ(index.resume_offset, last <= block_count ? block_begins[static_cast<std::size_t>(last)]
                                                               : static_cast<std::int64_t>(c.tdb.size()));
            for (std::size_t p = 0; p < nodes.size(); ++p) {
                const int m = nodes[p];
                if (m > c.whole_blocks) {
                    EXPECT_EQ(index.row(m), -1) << m;
                    continue;
                }
                EXPECT_EQ(index.block_offset[p], block_begins[static_cast<std::size_t>(m)]) << m;
                const std::int32_t row = index.row(m);
                ASSERT_GE(row, 0) << m;
                for (int k = 0; k < 2; ++k) {
                    for (std::size_t q = 0; q < quantity_count; ++q) {
                        const AmplitudePhase& value = index.harmonic(k, row).quantities[q];
                        const int place = static_cast<int>(q);
                        EXPECT_EQ(value.amp, std::strtof(large_value(m, place, 2 * k).c_str(), nullptr)) << m;
                        EXPECT_EQ(value.pha, std::strtof(large_value(m, place, 2 * k + 1).c_str(), nullptr)) << m;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace tides
