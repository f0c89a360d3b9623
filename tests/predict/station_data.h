// The files of the station check (tests/data/predict_check): the station's constants and the
// independent predictor's hourly series and high and low waters, read with the standard
// library.
#pragma once

#include <string>
#include <vector>

namespace tides_test {

struct StationConstituent {
    std::string name;
    double amplitude, phase, speed;  // m, degrees, degrees per hour
};

struct TimedValue {
    double time;       // seconds since 1970 UTC
    double value;      // m
    std::string kind;  // "high" or "low" for an extreme, else empty
};

std::vector<StationConstituent> read_station(const std::string& path);
std::vector<TimedValue> read_series(const std::string& path);

}  // namespace tides_test

namespace tides_test {

// A station's constants without their speeds (name, amplitude, phase; speed left 0).
std::vector<StationConstituent> read_constants(const std::string& path);

// One station's values of a file of `station,time,value` rows.
std::vector<TimedValue> read_station_series(const std::string& path, const std::string& station);

// One station's row of the published datums, by column name.
struct PublishedDatums {
    std::vector<std::string> names;
    std::vector<double> values;
    double at(const std::string& name) const;
};
PublishedDatums read_published_datums(const std::string& path, const std::string& station);

}  // namespace tides_test
