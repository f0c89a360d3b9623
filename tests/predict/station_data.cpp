// CSV readers for the station check; a malformed line fails loudly, since the files are fixed.
#include "station_data.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "predict/utc_time.h"

namespace tides_test {

namespace {

// Splits at every comma, with no quoting. Blank lines are skipped, and an empty field at the end
// of a line is dropped: "a,b," gives two fields.
std::vector<std::vector<std::string>> csv_rows(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot be opened");
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::vector<std::string> fields;
        std::stringstream split(line);
        std::string field;
        while (std::getline(split, field, ',')) fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

}  // namespace

// A row with fewer than four fields throws from at(), and a field that does not start with a
// number throws from stod, so neither gives a made-up constant.
std::vector<StationConstituent> read_station(const std::string& path) {
    std::vector<StationConstituent> out;
    for (const auto& f : csv_rows(path)) out.push_back({f.at(0), std::stod(f.at(1)), std::stod(f.at(2)), std::stod(f.at(3))});
    return out;
}

std::vector<TimedValue> read_series(const std::string& path) {
    std::vector<TimedValue> out;
    for (const auto& f : csv_rows(path)) {
        const auto time = tides::predict::parse_utc_time(f.at(0));
        if (!time) throw std::runtime_error(path + ": bad time " + f.at(0));
        // The third column is optional: the hourly series has none and gets an empty kind.
        out.push_back({*time, std::stod(f.at(1)), f.size() > 2 ? f[2] : std::string()});
    }
    return out;
}

}  // namespace tides_test
