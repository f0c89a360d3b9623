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
    double time;   // seconds since 1970 UTC
    double value;  // m
    std::string kind;  // "high" or "low" for an extreme, else empty
};

std::vector<StationConstituent> read_station(const std::string& path);
std::vector<TimedValue> read_series(const std::string& path);

}  // namespace tides_test
