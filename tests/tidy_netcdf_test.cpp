// The NetCDF file written a batch at a time, read back with the netCDF library: whatever the
// batches (whole chunks, batches that end inside a chunk, one position at a time, fewer positions
// than a chunk) and the threads, every numeric variable over position is chunked by whole
// positions, deflated with shuffle, and holds every value bit for bit, random bit patterns
// (NaNs and infinities among them) included, _FillValue past the largest index or distance, and
// _FillValue for an unknown distance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "support/run_tool.h"
#include "tidy/column_names.h"
#include "tidy/netcdf_file.h"

#if TIDES_NETCDF_TESTS
#include <netcdf.h>
#endif

namespace tides {
namespace {

#if TIDES_NETCDF_TESTS

// The sizes add up to the length of the list, so the test takes nout from them. The batches 1,
// 1022, 3, 1100 and 374 make 2500 positions, with the third batch running from position 1024 to
// 1026 and so over the edge of the first chunk.
struct Split {
    const char* what;
    std::int32_t nhc;
    std::vector<std::int32_t> batches;  // their sizes, in list order
    int threads;
};

// Reads a whole variable in one call. The nc_get_var functions take no length, so count must be
// the product of the variable's dimensions or the read overruns the vector. T must be float,
// std::int32_t or signed char; for another type no branch reads and zeros come back. The checks
// are EXPECT because ASSERT needs a function returning void.
template <typename T>
std::vector<T> read_variable(int ncid, const char* name, std::size_t count) {
    int var = -1;
    EXPECT_EQ(nc_inq_varid(ncid, name, &var), NC_NOERR) << name;
    std::vector<T> values(count);
    if (count == 0) return values;
    int status = NC_NOERR;
    if constexpr (std::is_same_v<T, float>) status = nc_get_var_float(ncid, var, values.data());
    if constexpr (std::is_same_v<T, std::int32_t>) status = nc_get_var_int(ncid, var, values.data());
    if constexpr (std::is_same_v<T, signed char>) status = nc_get_var_schar(ncid, var, values.data());
    EXPECT_EQ(status, NC_NOERR) << name;
    return values;
}

// Comparing with == would not do here: a NaN differs from itself, and 0.0 equals -0.0 although
// their bits differ.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(TidyNetcdf, EveryBatchingStoresTheSameValuesInCompressedChunks) {
    const std::vector<Split> splits = {
        {"one batch", 3, {2500}, 1},
        {"whole chunks, then the rest", 3, {1024, 1024, 452}, 4},
        {"batches ending inside chunks", 3, {1, 1022, 3, 1100, 374}, 4},
        {"a position at a time across a chunk edge", 2, std::vector<std::int32_t>(1030, 1), 3},
        {"fewer positions than a chunk", 3, {300, 400}, 2},
        {"no constituent", 0, {5, 1500}, 2},
    };
    // The facts made below straddle both limits: an index of 1 or 5 against 2, and a distance of
    // at most 0.999 or of 10.5 against 10.
    constexpr float max_index = 2.0f;
    constexpr double max_distance_km = 10.0;
    for (const Split& split : splits) {
        SCOPED_TRACE(split.what);
        std::int32_t nout = 0;
        for (const std::int32_t size : split.batches) nout += size;
        const std::size_t nhc = static_cast<std::size_t>(split.nhc);
        ConstituentTable constituents;
        constituents.nhc = split.nhc;
        for (std::int32_t k = 1; k <= split.nhc; ++k) {
            constituents.name.push_back("C" + std::to_string(k));
            constituents.freq.push_back(1.0e-4f * static_cast<float>(k));
        }
        // Random bit patterns for the reals; every fourth position past the largest index, every
        // fifth farther than the largest distance, every seventh at no known distance.
        std::mt19937 random(static_cast<unsigned>(nout));
        // The generator is seeded with nout, so every run repeats the same values, and the three
        // splits of 2500 positions with three constituents store identical data.
        auto any_float = [&] {
            const std::uint32_t bits = random();
            float value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        };
        TidyBatch all;
        all.nhc = split.nhc;
        // Takes the index from 0 and must agree with the facts set in the loop below. Index 3 has
        // a proximity index of 5, index 4 a distance of 10.5 km and index 6 no distance; the
        // harmonics and ellipses of all three are expected as fill values.
        auto missing = [](std::size_t i) { return i % 4 == 3 || i % 5 == 4 || i % 7 == 6; };
        for (std::int32_t i = 0; i < nout; ++i) {
            PositionFacts facts{any_float(), any_float(), i % 4 == 3 ? 5.0f : 1.0f, static_cast<std::int32_t>(random()),
                                random() % 2 == 0};
            // The unknown distance is chosen first: index 34 meets both conditions (34 % 7 is 6,
            // 34 % 5 is 4) and gets NAN, which the check of the distances relies on.
            facts.distance_km = i % 7 == 6 ? NAN : i % 5 == 4 ? 10.5f : 0.001f * static_cast<float>(i % 1000);
            all.facts.push_back(facts);
        }
        // One harmonic and one ellipse for each pair of position and constituent, the constituent
        // varying fastest: constituent k of position i, both from 0, is at i * nhc + k.
        for (std::size_t at = 0; at < static_cast<std::size_t>(nout) * nhc; ++at) {
            Harmonic h;
            for (AmplitudePhase& q : h.quantities) q = {any_float(), any_float()};
            all.harmonics.push_back(h);
            all.ellipses.push_back({any_float(), any_float(), any_float(), any_float()});
        }

        const tides_test::ScratchDir dir;
        const std::string path = (dir.path() / "x.nc").string();
        {
            NetcdfFile file("x.nc", path, nout, constituents, max_index, true, max_distance_km, "source", "history",
                            split.threads);
            std::size_t from = 0;
            for (const std::int32_t size : split.batches) {
                const std::size_t n = static_cast<std::size_t>(size);
                TidyBatch batch;
                // Positions are numbered from 1 while from counts from 0, so the first batch
                // starts at 1.
                batch.first = static_cast<std::int32_t>(from) + 1;
                batch.nhc = split.nhc;
                batch.facts.assign(all.facts.begin() + from, all.facts.begin() + from + n);
                // Offsets in positions become offsets in rows by the factor nhc. With from 1, n
                // 1022 and three constituents the batch takes rows 3 up to, but not including,
                // 3069. Without constituents the range is empty.
                batch.harmonics.assign(all.harmonics.begin() + from * nhc, all.harmonics.begin() + (from + n) * nhc);
                batch.ellipses.assign(all.ellipses.begin() + from * nhc, all.ellipses.begin() + (from + n) * nhc);
                file.append(batch);
                from += n;
            }
            file.close();
        }

        int ncid = -1;
        ASSERT_EQ(nc_open(path.c_str(), NC_NOWRITE, &ncid), NC_NOERR);
        const std::size_t positions = static_cast<std::size_t>(nout);
        // A list shorter than 1024 positions is expected in a single chunk of its own length: 700
        // for the batches 300 and 400.
        const std::size_t chunk = std::min<std::size_t>(positions, 1024);
        std::vector<std::string> numeric = {"position",        "longitude", "latitude",   "outside",
                                            "proximity_index", "element",   "distance_km"};
        if (nhc > 0) {
            for (const TidyValue& value : tidy_values) numeric.emplace_back(value.name);
        }
        for (const std::string& name : numeric) {
            SCOPED_TRACE(name);
            int var = -1;
            ASSERT_EQ(nc_inq_varid(ncid, name.c_str(), &var), NC_NOERR);
            int storage = -1;
            // The library writes one size per dimension, so there is room for position and
            // constituent. Only the first, the position, is compared.
            std::size_t chunks[2] = {0, 0};
            int shuffle = 0;
            int deflate = 0;
            int level = 0;
            EXPECT_EQ(nc_inq_var_chunking(ncid, var, &storage, chunks), NC_NOERR);
            EXPECT_EQ(nc_inq_var_deflate(ncid, var, &shuffle, &deflate, &level), NC_NOERR);
            EXPECT_EQ(storage, NC_CHUNKED);
            EXPECT_EQ(chunks[0], chunk);
            EXPECT_TRUE(shuffle && deflate && level > 0);
        }

        const auto numbers = read_variable<std::int32_t>(ncid, "position", positions);
        const auto longitude = read_variable<float>(ncid, "longitude", positions);
        const auto latitude = read_variable<float>(ncid, "latitude", positions);
        const auto outside = read_variable<signed char>(ncid, "outside", positions);
        const auto index = read_variable<float>(ncid, "proximity_index", positions);
        const auto element = read_variable<std::int32_t>(ncid, "element", positions);
        const auto distance = read_variable<float>(ncid, "distance_km", positions);
        // Differences are counted and checked once, so a broken file gives one failure with a
        // number instead of thousands of lines.
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < positions; ++i) {
            const PositionFacts& facts = all.facts[i];
            // The facts are expected at every position, also where the harmonics are blank. Only
            // an unknown distance is stored as something else, the fill value.
            wrong += numbers[i] != static_cast<std::int32_t>(i + 1) || !same_bits(longitude[i], facts.xout) ||
                     !same_bits(latitude[i], facts.yout) || outside[i] != (facts.outside ? 1 : 0) ||
                     !same_bits(index[i], facts.aemin) || element[i] != facts.element ||
                     !same_bits(distance[i], i % 7 == 6 ? NC_FILL_FLOAT : facts.distance_km);
        }
        EXPECT_EQ(wrong, 0u) << "positions whose facts differ";
        for (std::size_t v = 0; v < tidy_values.size() && nhc > 0; ++v) {
            const std::string name(tidy_values[v].name);
            SCOPED_TRACE(name);
            const auto values = read_variable<float>(ncid, name.c_str(), positions * nhc);
            wrong = 0;
            for (std::size_t at = 0; at < positions * nhc; ++at) {
                const CurrentEllipse& e = all.ellipses[at];
                const float parts[4] = {e.semi_major, e.semi_minor, e.inclination, e.phase};
                // The first six values alternate amplitude and phase of the three quantities, and
                // the last four are the ellipse. So v = 3 is the phase of quantities[1], and v = 8
                // is parts[2], the inclination.
                float expected = v < 6 ? v % 2 == 0 ? all.harmonics[at].quantities[v / 2].amp
                                                    : all.harmonics[at].quantities[v / 2].pha
                                       : parts[v - 6];
                // Dividing by nhc gives the position back: row 10 with three constituents belongs
                // to index 3, which is past the largest index.
                if (missing(at / nhc)) expected = NC_FILL_FLOAT;
                wrong += !same_bits(values[at], expected);
            }
            EXPECT_EQ(wrong, 0u) << "values that differ";
        }
        EXPECT_EQ(nc_close(ncid), NC_NOERR);
    }
}

#else

// The same test name exists in both builds, so one without NetCDF reports it as skipped rather
// than lacking it.
TEST(TidyNetcdf, EveryBatchingStoresTheSameValuesInCompressedChunks) { GTEST_SKIP() << "a build without NetCDF"; }

#endif

}  // namespace
}  // namespace tides
