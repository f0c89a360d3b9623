// coastdata.tdb: the input's first byte says which of nodes 1 to 8 positions need, the rest is
// the whole file. The database index (the fast design's one pass) is held to the sequential loader
// (the reference design's read for every position): for every triple of needed nodes whose three
// blocks the index kept, the sequential load of that triple must succeed and load the very floats
// the index holds, with the same constituents; and for every triple, kept or not, the replay from
// the index's noted places must give what the sequential load gives (the same floats, the same
// diagnostic line or the same node error). Every failure of the sequential loader must be one
// clean diagnostic line naming a line of the file.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "input/constituent_database.h"
#include "input/indexed_database.h"
#include "failures/file_failure.h"
#include "records/record_input.h"

namespace {

void check_slot(const std::vector<tides::Harmonic>& slot, const tides::DatabaseIndex& index, std::int32_t row,
                std::int32_t nhc, std::int32_t node) {
    for (std::size_t q = 0; q < tides::quantity_count; ++q) {
        for (std::int32_t k = 1; k <= nhc; ++k) {
            const tides::AmplitudePhase& loaded = slot[static_cast<std::size_t>(k)].quantities[q];
            const tides::AmplitudePhase& kept = index.harmonic(k - 1, row).quantities[q];
            const bool same =
                tides_fuzz::same_float(loaded.amp, kept.amp) && tides_fuzz::same_float(loaded.pha, kept.pha);
            tides_fuzz::check(same, "node " + std::to_string(node) + ", record " + std::to_string(q + 1) +
                                        ", constituent " + std::to_string(k) + ": the index holds other values");
        }
    }
}

// The floats of the three slots, or the failure, as text.
template <class Load>
std::string outcome_of(Load load, std::int32_t nhc) {
    tides::NodeHarmonics harmonics;
    try {
        load(harmonics);
    } catch (const tides::FileFailure& failure) {
        return std::string("failure: ") + failure.what();
    } catch (const tides::NodeError& error) {
        return "node error " + std::to_string(error.sought) + " " + std::to_string(error.found);
    }
    std::string text;
    for (int s = 1; s <= 3; ++s) {
        for (std::int32_t k = 1; k <= nhc; ++k) {
            for (const tides::AmplitudePhase& value : harmonics.slot(s)[static_cast<std::size_t>(k)].quantities) {
                text += std::to_string(tides_fuzz::bits(value.amp)) + " " +
                        std::to_string(tides_fuzz::bits(value.pha)) + " ";
            }
        }
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::vector<std::int32_t> nodes;
    for (int n = 1; n <= 8; ++n) {
        if ((data[0] >> (n - 1)) & 1) nodes.push_back(n);
    }
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const tides_fuzz::MemoryFile file(text);
    const std::int64_t lines = tides_fuzz::line_count(text);
    tides::DatabaseIndex index = tides::index_database(file.name(), nodes, 3);

    tides::RecordInput tdb;
    tides::ConstituentTable constituents;
    tides::NodeHarmonics harmonics;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        for (std::size_t j = i + 1; j < nodes.size(); ++j) {
            for (std::size_t k = j + 1; k < nodes.size(); ++k) {
                const std::int32_t nn[3] = {nodes[i], nodes[j], nodes[k]};
                const std::int32_t no[3] = {1, 2, 3};
                const std::int32_t rows[3] = {index.row(nn[0]), index.row(nn[1]), index.row(nn[2])};
                const bool kept = rows[0] >= 0 && rows[1] >= 0 && rows[2] >= 0;
                try {
                    tides::load_node_harmonics(tdb, file.name(), nn, no, constituents, harmonics);
                } catch (const tides::FileFailure& failure) {
                    tides_fuzz::check_diagnostic(failure.what(), file.name(), lines);
                    tides_fuzz::check(!kept, "the index kept the blocks of a triple the sequential loader fails on: " +
                                                 std::string(failure.what()));
                    continue;
                } catch (const tides::NodeError&) {
                    tides_fuzz::check(!kept, "the index kept the blocks of a triple with the node error");
                    continue;
                }
                if (!kept) continue;
                tides_fuzz::check(constituents.nhc == index.constituents.nhc, "constituent counts differ");
                for (std::int32_t c = 1; c <= constituents.nhc; ++c) {
                    tides_fuzz::check(constituents.name[static_cast<std::size_t>(c)] ==
                                          index.constituents.name[static_cast<std::size_t>(c)],
                                      "constituent names differ");
                }
                for (int s = 0; s < 3; ++s) check_slot(harmonics.slot(s + 1), index, rows[s], constituents.nhc, nn[s]);
            }
        }
    }
    if (!index.usable) return 0;
    tides::RecordInput replay_input;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        for (std::size_t j = i + 1; j < nodes.size(); ++j) {
            for (std::size_t k = j + 1; k < nodes.size(); ++k) {
                const std::int32_t nn[3] = {nodes[i], nodes[j], nodes[k]};
                const std::int32_t no[3] = {3, 1, 2};
                const std::string sequential = outcome_of(
                    [&](tides::NodeHarmonics& h) {
                        tides::load_node_harmonics(tdb, file.name(), nn, no, constituents, h);
                    },
                    index.constituents.nhc);
                const std::string replayed = outcome_of(
                    [&](tides::NodeHarmonics& h) {
                        tides::replay_node_harmonics(index, file.name(), nn, no, replay_input, h);
                    },
                    index.constituents.nhc);
                tides_fuzz::check(replayed == sequential,
                                  "the replay differs from the sequential load: " + replayed.substr(0, 200) + " / " +
                                      sequential.substr(0, 200));
            }
        }
    }
    return 0;
}
