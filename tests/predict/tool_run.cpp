// Scratch directories, shell runs and the uniform case.
#include "tool_run.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "predict/degree.h"

namespace tides_test {

// Builds the directories and files that tests run programs in, and collects what those runs leave.
// A scratch directory is emptied each time it is asked for, so a second request for the same name
// deletes the first one's files. Commands then run inside such a directory through the shell, with
// their two output streams captured in hidden files, and a written series is read back as rows of
// text fields. The uniform case writes a small mesh with the same tide at each node.
std::filesystem::path scratch_dir(const std::string& name) {
    const auto dir = std::filesystem::path(PREDICT_SCRATCH_DIR) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A file that cannot be opened reads as an empty string, so a caller that must tell missing from
// empty has to check existence itself.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error(path.string() + ": cannot be written");
}

RunResult run_in(const std::filesystem::path& dir, const std::string& command) {
    // The braces make the redirections cover the whole command, lists and background jobs
    // included; they open after the cd, so both files land in `dir`. A single quote in the path
    // would end the quoting early.
    const std::string line = "cd '" + dir.string() + "' && { " + command + " ; } >.run_out 2>.run_err";
    const int raw = std::system(line.c_str());
    RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_file(dir / ".run_out");
    r.err = read_file(dir / ".run_err");
    // Removed so that a test listing the directory sees just what its command left.
    std::filesystem::remove(dir / ".run_out");
    std::filesystem::remove(dir / ".run_err");
    return r;
}

std::vector<std::vector<std::string>> csv_rows(const std::filesystem::path& path) {
    std::stringstream in(read_file(path));
    std::vector<std::vector<std::string>> rows;
    std::string line;
    // The header line is read and dropped.
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        for (std::size_t at = 0;;) {  // empty fields kept, a last one too
            const std::size_t comma = line.find(',', at);
            // "3,,1," gives "3", "", "1" and "": after the last comma `at` equals the length,
            // where substr still returns an empty string.
            fields.push_back(line.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
        rows.push_back(fields);
    }
    return rows;
}

std::string constituent_line(double freq, double nfact, double eqarg, const std::string& name) {
    // E21.10: "0." and ten digits, then E and a signed two-digit exponent, right-aligned.
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.9e", std::abs(freq));  // d.ddddddddde+xx
    // Moving the point one place left raises the exponent by one: 1.405189000e-04 becomes
    // 0.1405189000E-03. Zero is kept at E+00.
    const int exponent = freq == 0 ? 0 : std::atoi(digits + 12) + 1;
    std::string e = std::string(freq < 0 ? "-" : "") + "0." + digits[0] + std::string(digits + 2, 9) + "E" +
                    (exponent < 0 ? "-" : "+") + (std::abs(exponent) < 10 ? "0" : "") +
                    std::to_string(std::abs(exponent));
    char rest[64];
    std::snprintf(rest, sizeof rest, "%11.7f%13.8f  %-10s", nfact, eqarg, name.c_str());
    return std::string(21 - e.size(), ' ') + e + rest;
}

void write_uniform_case(const std::filesystem::path& dir, const std::vector<CaseConstituent>& constituents) {
    std::string tdb = std::to_string(constituents.size()) + "\n";
    // Speeds are given per hour and written per second.
    for (const auto& c : constituents)
        tdb += constituent_line(c.speed * tides::predict::degree / 3600.0, c.nfact, c.eqarg, c.name) + "\n";
    tdb += "4\n";
    for (int n = 1; n <= 4; ++n) {
        std::string e = std::to_string(n), u, v;
        char pair[64];
        for (const auto& c : constituents) {
            std::snprintf(pair, sizeof pair, " %.4f %.2f", c.amplitude, c.phase);
            e += pair;
            u += " 0.1 0.0";
            v += " 0.1 90.0";
        }
        tdb += e + "\n" + u + "\n" + v + "\n";
    }
    write_file(dir / "coastdata.tdb", tdb);
    // The one position, (0.25, 0.25), lies on the diagonal shared by both triangles; with equal
    // values at all four nodes, either triangle gives the same tide.
    write_file(dir / "tides.in", "1\n0.25 0.25\n");
    write_file(dir / "coastdata.grd", "unit square\n2 4\n1 0 0\n2 1 0\n3 1 1\n4 0 1\n1 3 1 2 3\n2 3 1 3 4\n");
}

}  // namespace tides_test
