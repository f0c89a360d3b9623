// CSV readers for the station check; a malformed line fails loudly, since the files are fixed.
#include "station_data.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "predict/utc_time.h"

namespace tides_test {

namespace {

// Splits on every comma with no quoting, so a field can't contain one. "a,,b" gives three fields
// with an empty middle one, but "a,b," gives only two, as getline yields nothing after a final
// comma. Row lengths can therefore differ, and the readers use at() for required columns so that a
// short row throws.
std::vector<std::vector<std::string>> csv_rows(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot be opened");
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        // A blank line would otherwise become a row with no fields, and f.at(0) would throw on it.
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

std::vector<StationConstituent> read_station(const std::string& path) {
    std::vector<StationConstituent> out;
    for (const auto& f : csv_rows(path))
        out.push_back({f.at(0), std::stod(f.at(1)), std::stod(f.at(2)), std::stod(f.at(3))});
    return out;
}

std::vector<TimedValue> read_series(const std::string& path) {
    std::vector<TimedValue> out;
    for (const auto& f : csv_rows(path)) {
        const auto time = tides::predict::parse_utc_time(f.at(0));
        if (!time) throw std::runtime_error(path + ": bad time " + f.at(0));
        // The third column is optional: "t,1.2" and "t,1.2," both have two fields and get an empty
        // kind.
        out.push_back({*time, std::stod(f.at(1)), f.size() > 2 ? f[2] : std::string()});
    }
    return out;
}

}  // namespace tides_test

namespace tides_test {

std::vector<StationConstituent> read_constants(const std::string& path) {
    std::vector<StationConstituent> out;
    for (const auto& f : csv_rows(path)) out.push_back({f.at(0), std::stod(f.at(1)), std::stod(f.at(2)), 0.0});
    return out;
}

std::vector<TimedValue> read_station_series(const std::string& path, const std::string& station) {
    std::vector<TimedValue> out;
    for (const auto& f : csv_rows(path)) {
        // Rows of other stations are skipped before their time and value are parsed. A station
        // that never appears gives an empty result, whereas read_published_datums throws.
        if (f.at(0) != station) continue;
        const auto time = tides::predict::parse_utc_time(f.at(1));
        if (!time) throw std::runtime_error(path + ": bad time " + f.at(1));
        out.push_back({*time, std::stod(f.at(2)), std::string()});
    }
    return out;
}

double PublishedDatums::at(const std::string& name) const {
    // names and values are filled in pairs, so one index serves both; the first of two equal names
    // wins.
    for (std::size_t k = 0; k < names.size(); ++k)
        if (names[k] == name) return values[k];
    throw std::runtime_error("no published datum " + name);
}

PublishedDatums read_published_datums(const std::string& path, const std::string& station) {
    // csv_rows discards the header, so the column names are read here in a separate pass.
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot be opened");
    std::string line;
    std::getline(in, line);
    std::vector<std::string> header;
    {
        std::stringstream split(line);
        std::string field;
        while (std::getline(split, field, ',')) header.push_back(field);
    }
    for (const auto& f : csv_rows(path)) {
        if (f.at(0) != station) continue;
        PublishedDatums d;
        // The first four columns are not taken as datums. A row of six fields under a header at
        // least as long gives those at 4 and 5.
        for (std::size_t k = 4; k < f.size() && k < header.size(); ++k) {
            d.names.push_back(header[k].substr(0, header[k].size() - 2));  // "HAT_m" -> "HAT"
            d.values.push_back(std::stod(f[k]));
        }
        return d;
    }
    throw std::runtime_error(path + ": no station " + station);
}

}  // namespace tides_test
