// The library's prediction for a real tide station against an independent predictor's series.
#include <gtest/gtest.h>

#include <cmath>

#include "predict/constituents.h"
#include "predict/harmonic_sum.h"
#include "station_data.h"

namespace {

using namespace tides::predict;

TEST(StationLibrary, HourlySeriesAgrees) {
    const auto station = tides_test::read_station(PREDICT_CHECK_DIR "/station.csv");
    const auto hourly = tides_test::read_series(PREDICT_CHECK_DIR "/hourly.csv");
    std::vector<const Constituent*> used;
    std::vector<double> amp, pha;
    for (const auto& s : station) {
        // Skipping before anything is pushed keeps `used`, `amp` and `pha` aligned, entry k of
        // each belonging to the same constituent.
        if (s.name == "M1" || s.name == "M3") continue;
        const Constituent* c = find_constituent(s.name);
        ASSERT_NE(c, nullptr) << s.name;
        // The relative part allows about 6e-6 degrees per hour at 29; the fixed part keeps the
        // limit from shrinking to nothing for very slow constituents.
        EXPECT_NEAR(speed_degrees_per_hour(*c), s.speed, 2e-7 * s.speed + 1e-7) << s.name;
        used.push_back(c);
        amp.push_back(s.amplitude);
        pha.push_back(s.phase);
    }
    std::vector<double> times, q(hourly.size());
    for (const auto& h : hourly) times.push_back(h.time);
    // predict writes through a bare pointer, so `q` is sized beforehand. With one position, q[j]
    // belongs to times[j] and so to hourly[j].
    predict(astronomical_model(used), times, 1, amp.data(), pha.data(), q.data());
    double sum2 = 0.0, worst = 0.0;
    for (std::size_t j = 0; j < q.size(); ++j) {
        const double d = q[j] - hourly[j].value;
        sum2 += d * d;
        worst = std::max(worst, std::abs(d));
    }
    const double rms = std::sqrt(sum2 / q.size());
    std::printf("rms %.4f m, worst %.4f m\n", rms, worst);
    EXPECT_LT(rms, 0.015);
    EXPECT_LT(worst, 0.03);
}

}  // namespace
