// End-to-end runs with the summary, the convention check, --strict and the tidy outputs, through
// both executables: the summary and the convention line on lists made for them (a normal list,
// lists shifted by +360 and -360 degrees, a swapped list); --strict's status; the fixed outputs
// unchanged by every option; and the CSV read back against the values the run computed (taken
// in process from the reference design's steps): every real bit for bit, and rendered in the
// fields of tides.out, the very text of tides.out.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "input/mesh.h"
#include "locate/element_distance.h"
#include "pipeline/designs.h"
#include "records/record_input.h"
#include "render/field_render.h"
#include "support/design_steps.h"
#include "support/fixtures.h"
#include "support/run_tool.h"
#include "tidy/current_ellipse.h"
#include "tidy/netcdf_file.h"

namespace tides_test {
namespace {

// Each test takes the path of an executable as its parameter, fills a scratch directory, and runs
// that executable first without options and then with them. The files of the first run are read
// into strings before the second overwrites them in the same directory, and these strings are the
// baseline for the fixed outputs. Expected numbers come from run_design on the same inputs, so the
// CSV is compared with computed floats and not with stored text. Small helpers split lines and
// fields and render floats as the tables do.
class TidyRun : public ::testing::TestWithParam<std::string> {};

// Two triangles over 70 W to 69 W, 41 N to 42 N.
const char* const bay_mesh = "bay\n2 4\n1 -70.0 41.0\n2 -69.0 41.0\n3 -69.0 42.0\n4 -70.0 42.0\n1 3 1 2 3\n2 3 1 3 4\n";

// One triple for each of the four nodes of bay_mesh; the two must keep the same node count.
std::string bay_database() {
    return database({"M2"}, {{"1.0 0.0", "0.2 0.0", "0.1 90.0"},
                             {"1.2 10.0", "0.3 20.0", "0.1 110.0"},
                             {"1.4 20.0", "0.2 40.0", "0.2 130.0"},
                             {"1.1 30.0", "0.1 60.0", "0.3 150.0"}});
}

// A final newline adds no empty line, so the size of the result is the number of lines printed.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Starting with one empty field makes n commas give n + 1 fields, so "5,," yields "5", "" and "".
// The empty values at the end of a row past the largest index are therefore counted.
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// The list must start with its one-digit position count, which the test reads from its first
// character. outside decides both the status expected under --strict and whether a summary is
// expected at all.
struct ListCase {
    const char* what;
    const char* list;
    std::string expected_err;  // after the summary line
    int outside;
};

TEST_P(TidyRun, SummaryConventionCheckAndStrictStatus) {
    const std::string shift_question = "are the longitudes in another convention?\n";
    const ListCase cases[] = {
        {"all inside", "2\n-69.75 41.25\n-69.25 41.75\n", "", 0},
        {"one outside", "3\n-69.75 41.25\n-70.5 41.5\n-69.25 41.75\n", "", 1},
        {"in 0..360 against -180..180", "3\n290.25 41.25\n290.5 41.5\n290.75 41.75\n",
         "tides_coastdata: 3 of 3 positions lie outside the mesh; shifted by -360 degrees 3 of them would lie "
         "inside: " +
             shift_question,
         3},
        {"below -180", "3\n-429.75 41.25\n-429.5 41.5\n10.0 10.0\n",
         "tides_coastdata: 3 of 3 positions lie outside the mesh; shifted by +360 degrees 2 of them would lie "
         "inside: " +
             shift_question,
         3},
        {"swapped", "4\n41.25 -69.75\n41.5 -69.5\n-69.5 41.5\n41.75 -69.25\n",
         "tides_coastdata: 3 of 4 positions lie outside the mesh; with longitude and latitude swapped 3 of them would "
         "lie inside: are longitude and latitude in each other's place?\n",
         3},
        {"half outside is not most", "2\n290.25 41.25\n-69.5 41.5\n", "", 1},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.write("tides.in", c.list);
        dir.write("coastdata.grd", bay_mesh);
        dir.write("coastdata.tdb", bay_database());
        const RunResult plain = run_tool(dir, {}, GetParam());
        const std::string tides_out = dir.read("tides.out");
        const std::string tides_dia = dir.read("tides.dia");
        const RunResult strict = run_tool(dir, {"--strict"}, GetParam());
        EXPECT_EQ(plain.status, 0);
        EXPECT_EQ(strict.status, c.outside > 0 ? 3 : 0);
        EXPECT_EQ(strict.out, plain.out);
        EXPECT_EQ(strict.err, plain.err);
        EXPECT_EQ(dir.read("tides.out"), tides_out);
        EXPECT_EQ(dir.read("tides.dia"), tides_dia);
        if (c.outside == 0) {
            EXPECT_EQ(plain.err, "");
            continue;
        }
        const std::vector<std::string> err = lines_of(plain.err);
        ASSERT_EQ(err.size(), c.expected_err.empty() ? 1u : 2u) << plain.err;
        const std::string count = c.list[0] == '2' ? "2" : c.list[0] == '3' ? "3" : "4";
        const std::string start = "tides_coastdata: " + count + " positions read, " + std::to_string(c.outside) +
                                  " of them outside the mesh; the largest proximity index is ";
        ASSERT_EQ(err[0].rfind(start, 0), 0u) << err[0];
        // The index as the warning shows it, in the warning of the position named.
        const std::string rest = err[0].substr(start.size());
        const std::string index = rest.substr(0, rest.find(','));
        EXPECT_NE(tides_dia.find("EQUALS    " + index + "\n"), std::string::npos) << index;
        EXPECT_EQ(plain.err.substr(err[0].size() + 1), c.expected_err);
    }
}

// The example: 17 positions, 4 of them outside, 5 constituents.
void write_example(const ScratchDir& dir) {
    const std::filesystem::path examples = std::filesystem::path(TIDES_SOURCE_DIR) / "examples";
    for (const char* input : {"tides.in", "coastdata.grd", "coastdata.tdb"})
        dir.write(input, read_file(examples / input));
}

float read_float(const std::string& text) {
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An EXPECT is used because the fatal ASSERT forms cannot appear in a function that returns a
    // value. After a failure to parse, the caller goes on with 0.
    EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << '"' << text << '"';
    return value;
}

// Comparing bit patterns separates 0 from -0, which compare equal as floats.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

std::string fixed(float value, int width, int decimals) {
    std::string text;
    tides::render_fixed(text, value, width, decimals);
    return text;
}

std::string exponent(float value) {
    std::string text;
    // Width 12 with 5 decimals is the amplitude field of a table line, such as " 0.50000E+00".
    tides::render_exponent(text, value, 12, 5);
    return text;
}

// The mesh of the case in `dir`, as the run reads it.
tides::Mesh mesh_of(const ScratchDir& dir) {
    tides::Mesh mesh;
    tides::RecordInput grd((dir.path() / "coastdata.grd").string());
    tides::read_mesh_counts(grd, mesh);
    tides::read_mesh_tables(grd, mesh, tides::TableReading::record_by_record());
    return mesh;
}

TEST_P(TidyRun, CsvHoldsTheRunsFloatsExactly) {
    ScratchDir dir;
    write_example(dir);
    const tides::Outcome computed = tides::run_design<tides::ReferenceDesign>(dir);
    const RunResult bare = run_tool(dir, {}, GetParam());
    const std::string tides_out = dir.read("tides.out");
    const std::string tides_dia = dir.read("tides.dia");
    const RunResult run = run_tool(dir, {"--csv", "out.csv", "--max-index", "1.5"}, GetParam());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, bare.out);
    EXPECT_EQ(run.err, bare.err);
    EXPECT_EQ(dir.read("tides.out"), tides_out);
    EXPECT_EQ(dir.read("tides.dia"), tides_dia);
    EXPECT_EQ(dir.read("diag.out"), "");

    const std::size_t nout = computed.choices.size();
    const std::size_t nhc = static_cast<std::size_t>(computed.nhc);
    ASSERT_EQ(nout, 17u);
    ASSERT_EQ(nhc, 5u);
    const std::vector<std::string> csv = lines_of(dir.read("out.csv"));
    const std::vector<std::string> out = lines_of(tides_out);
    ASSERT_EQ(csv.size(), nout + 1);
    const std::vector<std::string> header = fields_of(csv[0]);
    ASSERT_EQ(header.size(), 7 + 10 * nhc);
    EXPECT_EQ(header[6], "distance_km");
    EXPECT_EQ(header[7], "M2_elevation_amplitude_m");
    EXPECT_EQ(header[7 + 10 * 4 + 9], "O1_ellipse_phase_deg");
    const tides::Mesh mesh = mesh_of(dir);
    std::size_t missing = 0;
    for (std::size_t i = 0; i < nout; ++i) {
        SCOPED_TRACE("position " + std::to_string(i + 1));
        const std::vector<std::string> f = fields_of(csv[i + 1]);
        ASSERT_EQ(f.size(), header.size());
        const tides::ElementChoice& choice = computed.choices[i];
        EXPECT_EQ(f[0], std::to_string(i + 1));
        const float x = read_float(f[1]);
        const float y = read_float(f[2]);
        EXPECT_EQ(bits(x), bits(computed.points.xout[i + 1]));
        EXPECT_EQ(bits(y), bits(computed.points.yout[i + 1]));
        EXPECT_EQ(f[3], choice.aemin > 1.0e-5f ? "1" : "0");
        EXPECT_EQ(bits(read_float(f[4])), bits(choice.aemin));
        EXPECT_EQ(f[5], std::to_string(choice.nne));
        const float distance = static_cast<float>(tides::distance_from_mesh_km(mesh, choice, x, y));
        EXPECT_EQ(bits(read_float(f[6])), bits(distance));
        const bool values_missing = choice.aemin > 1.5f || distance > 10.0f;
        missing += values_missing;
        for (std::size_t k = 0; k < nhc; ++k) {
            const std::string& line = out[6 + k * (4 + nout) + 4 + i];
            EXPECT_EQ(fixed(x, 11, 6), line.substr(1, 11));
            EXPECT_EQ(fixed(y, 11, 6), line.substr(14, 11));
            const std::size_t at = 7 + 10 * k;
            if (values_missing) {
                for (std::size_t v = 0; v < 10; ++v) EXPECT_EQ(f[at + v], "");
                continue;
            }
            const tides::Harmonic& h = computed.rows[i * nhc + k];
            for (std::size_t q = 0; q < 3; ++q) {
                const float amp = read_float(f[at + 2 * q]);
                const float pha = read_float(f[at + 2 * q + 1]);
                EXPECT_EQ(bits(amp), bits(h.quantities[q].amp));
                EXPECT_EQ(bits(pha), bits(h.quantities[q].pha));
                EXPECT_EQ(exponent(amp), line.substr(27 + 25 * q, 12));
                EXPECT_EQ(fixed(pha, 8, 3), line.substr(41 + 25 * q, 8));
            }
            const tides::CurrentEllipse e = tides::current_ellipse(h.quantities[1], h.quantities[2]);
            EXPECT_EQ(bits(read_float(f[at + 6])), bits(e.semi_major));
            EXPECT_EQ(bits(read_float(f[at + 7])), bits(e.semi_minor));
            EXPECT_EQ(bits(read_float(f[at + 8])), bits(e.inclination));
            EXPECT_EQ(bits(read_float(f[at + 9])), bits(e.phase));
        }
    }
    EXPECT_GT(missing, 0u);
    EXPECT_LT(missing, 4u);  // some outside positions keep their values: their index is below 1.5
}

// The limits on the bundled example and on its list moved 360 degrees east: the positions whose
// values are blank are exactly those farther than the distance asked for (10 km without it) or
// past the index, their flags and distances stay, and the fixed outputs, the console and
// standard error are those of a run without the options.
TEST_P(TidyRun, DistanceLimitLeavesFarPositionsBlank) {
    struct LimitCase {
        std::vector<std::string> args;
        double max_distance;
        float max_index;
        bool shifted;
        std::size_t blank;  // positions with no values
    };
    const float any_index = std::numeric_limits<float>::infinity();
    const LimitCase cases[] = {
        {{}, 10.0, any_index, false, 1},  // position 10, 20 km out
        {{"--max-distance", "2.5"}, 2.5, any_index, false, 3},
        {{"--max-distance", "0"}, 0.0, any_index, false, 4},
        {{"--max-distance", "inf"}, INFINITY, any_index, false, 0},
        {{"--max-distance", "inf", "--max-index", "1e-5"}, INFINITY, 1e-5f, false, 4},
        {{"--max-distance", "30", "--max-index", "1.5"}, 30.0, 1.5f, false, 3},  // the index alone
        {{}, 10.0, any_index, true, 17},
        {{"--max-distance", "inf"}, INFINITY, any_index, true, 0},
    };
    for (const bool shifted : {false, true}) {
        ScratchDir dir;
        write_example(dir);
        if (shifted) {
            std::stringstream in(dir.read("tides.in"));
            std::string list, count;
            std::getline(in, count);
            list = count + "\n";
            for (double x = 0, y = 0; in >> x >> y;) list += std::to_string(x + 360.0) + " " + std::to_string(y) + "\n";
            dir.write("tides.in", list);
        }
        const RunResult bare = run_tool(dir, {}, GetParam());
        const std::string tides_out = dir.read("tides.out");
        const std::string tides_dia = dir.read("tides.dia");
        for (const LimitCase& c : cases) {
            if (c.shifted != shifted) continue;
            std::vector<std::string> args = {"--csv", "out.csv"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            SCOPED_TRACE((shifted ? "shifted " : "") + std::to_string(c.max_distance) + " " +
                         std::to_string(c.max_index));
            const RunResult run = run_tool(dir, args, GetParam());
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.out, bare.out);
            EXPECT_EQ(run.err, bare.err);
            EXPECT_EQ(dir.read("tides.out"), tides_out);
            EXPECT_EQ(dir.read("tides.dia"), tides_dia);
            const std::vector<std::string> csv = lines_of(dir.read("out.csv"));
            ASSERT_EQ(csv.size(), 18u);
            std::size_t blank = 0;
            for (std::size_t i = 1; i < csv.size(); ++i) {
                const std::vector<std::string> f = fields_of(csv[i]);
                ASSERT_EQ(f.size(), 57u);
                const float distance = read_float(f[6]);
                EXPECT_EQ(f[3] == "0", distance == 0.0f) << csv[i];
                if (shifted) {
                    EXPECT_GT(distance, 25000.0f);
                }
                const bool missing = distance > c.max_distance || read_float(f[4]) > c.max_index;
                for (std::size_t v = 7; v < f.size(); ++v) EXPECT_EQ(f[v].empty(), missing) << csv[i];
                blank += missing;
            }
            EXPECT_EQ(blank, c.blank);
        }
    }
}

// A tidy output that cannot be created or written is reported once, with status 1 and without
// the closing lines, after the tables: the fixed outputs are complete, as when the tidy outputs
// come after them. Of two failing tidy outputs the first to fail in the order written is named.
TEST_P(TidyRun, TidyOutputFailuresAreReportedOnceAfterTheTables) {
    ScratchDir dir;
    write_example(dir);
    const RunResult bare = run_tool(dir, {}, GetParam());
    const std::string tides_out = dir.read("tides.out");
    const std::string tides_dia = dir.read("tides.dia");
    std::filesystem::create_symlink("/dev/full", dir.path() / "full.csv");
    struct FailureCase {
        std::vector<std::string> args;
        std::string err;
        bool needs_netcdf;
    };
    const FailureCase cases[] = {
        {{"--csv", "absent/out.csv"},
         "absent/out.csv: cannot be opened for writing: No such file or directory\n",
         false},
        {{"--csv", "full.csv"}, "full.csv: cannot be written: No space left on device\n", false},
        {{"--netcdf", "absent/out.nc"},
         "absent/out.nc: cannot be opened for writing: No such file or directory\n",
         true},
        {{"--csv", "full.csv", "--netcdf", "absent/out.nc"},
         "absent/out.nc: cannot be opened for writing: No such file or directory\n",
         true},
        {{"--netcdf", "out.nc", "--csv", "full.csv"}, "full.csv: cannot be written: No space left on device\n", true},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.args[1]);
        if (c.needs_netcdf && !tides::netcdf_available()) continue;
        const RunResult run = run_tool(dir, c.args, GetParam());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
        EXPECT_EQ(lines_of(run.err).size(), 1u) << run.err;
        EXPECT_EQ(dir.read("tides.out"), tides_out);
        EXPECT_EQ(dir.read("tides.dia"), tides_dia);
        EXPECT_LT(run.out.size(), bare.out.size());
        EXPECT_EQ(bare.out.rfind(run.out, 0), 0u);  // all but the closing lines
    }
}

// A run killed outright (SIGKILL) at instants spread over its length never leaves a tidy file
// that passes for complete: under its final name a file is the whole output of the run, or the
// earlier run's file while the run had not yet started (tides.out is then the earlier one too),
// or nothing; the NetCDF file is named only after the CSV. What a kill can leave beside them is
// the temporary NAME.incomplete-PID.
TEST_P(TidyRun, AKilledRunLeavesNoTidyFileThatPassesForComplete) {
    if (!tides::netcdf_available()) GTEST_SKIP() << "a build without NetCDF";
    ScratchDir dir;
    write_example(dir);
    const std::string list = dir.read("tides.in");
    constexpr int copies = 3000;
    dir.write(
        "tides.in", std::to_string(17 * copies) + "\n" + [&] {
            std::string positions;
            for (int c = 0; c < copies; ++c) positions += list.substr(list.find('\n') + 1);
            return positions;
        }());
    const std::string command = "cd '" + dir.path().string() + "' && exec timeout -s KILL ";
    const std::string tool = " '" + GetParam() + "' --csv out.csv --netcdf out.nc >/dev/null 2>&1";
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(std::system((command + "60" + tool).c_str()), 0);
    const double whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string csv = dir.read("out.csv");
    constexpr int instants = 12;
    for (int at = 0; at < instants; ++at) {
        const double kill_after = whole * (at + 0.5) / instants;
        SCOPED_TRACE("killed after " + std::to_string(kill_after) + " s");
        dir.write("out.csv", "an earlier run's table\n");
        dir.write("out.nc", "an earlier run's file\n");
        dir.write("tides.out", "an earlier run's tables\n");
        std::system((command + std::to_string(kill_after) + tool).c_str());
        const bool started_run = !dir.exists("tides.out") || dir.read("tides.out") != "an earlier run's tables\n";
        if (dir.exists("out.csv")) {
            const std::string left = dir.read("out.csv");
            EXPECT_TRUE(left == csv || (!started_run && left == "an earlier run's table\n"))
                << left.size() << " bytes under out.csv";
        }
        if (dir.exists("out.nc") && dir.read("out.nc") != "an earlier run's file\n") {
            EXPECT_TRUE(dir.exists("out.csv") && dir.read("out.csv") == csv);
        } else if (dir.exists("out.nc")) {
            EXPECT_FALSE(started_run);
        }
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            if (entry.path().filename().string().find(".incomplete-") != std::string::npos) {
                std::filesystem::remove(entry.path());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothExecutables, TidyRun, ::testing::ValuesIn(tool_binaries),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // The parameters are paths, whose slashes are not allowed in test
                             // names, so the name comes from the index; it relies on the tool
                             // standing first in tool_binaries.
                             return info.index == 0 ? std::string("tool") : std::string("reference");
                         });

}  // namespace
}  // namespace tides_test
