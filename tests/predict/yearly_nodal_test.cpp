// The yearly node-factor convention: the year arithmetic, the step at a year's end, and the
// service's published 6-minute predictions of two stations under both conventions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "predict/constituents.h"
#include "predict/extremes.h"
#include "predict/harmonic_sum.h"
#include "predict/nodal.h"
#include "predict/utc_time.h"
#include "predict/yearly_nodal.h"
#include "station_data.h"

namespace {

using namespace tides::predict;

double at(const char* text) { return *parse_utc_time(text); }

TEST(YearlyNodal, YearsAndTheirMiddles) {
    struct Case {
        const char* time;
        int year;
    };
    for (const Case c : {Case{"2023-01-01T00:00:00Z", 2023},
                         {"2022-12-31T23:59:59Z", 2022},
                         {"2024-12-31T23:59:59Z", 2024},
                         {"1970-01-01T00:00:00Z", 1970},
                         {"1969-12-31T23:59:59Z", 1969},
                         {"2000-02-29T12:00:00Z", 2000}})
        EXPECT_EQ(calendar_year(at(c.time)), c.year) << c.time;
    EXPECT_EQ(mid_year(2023), at("2023-07-02T12:00:00Z"));  // 365 days: half is 182.5
    EXPECT_EQ(mid_year(2024), at("2024-07-02T00:00:00Z"));  // 366 days
}

// Within a year the yearly curve is the mid-year frame: f and V + u of mid-year, the speed
// from there; exactly at mid-year it is the astronomical prediction. It steps at a year's end.
TEST(YearlyNodal, HoldsTheMiddleOfEachYear) {
    const TideModel model =
        astronomical_model({find_constituent("M2"), find_constituent("K1"), find_constituent("O1")});
    const double amp[] = {1.0, 0.5, 0.3}, pha[] = {10.0, 200.0, 300.0};
    const double middle = mid_year(2023);
    double yearly = 0.0, instant = 0.0;
    predict_yearly(model, {&middle, 1}, 1, amp, pha, &yearly);
    predict(model, {&middle, 1}, 1, amp, pha, &instant);
    EXPECT_NEAR(yearly, instant, 1e-12);

    // Either side of 1 January 2024: the old year's curve just before, the new one's from it on.
    const double end = year_start(2024);
    const double times[] = {end - 1.0, end};
    double series[2], old_curve[2], new_curve[2];
    predict_yearly(model, times, 1, amp, pha, series);
    predict(yearly_model(model, 2023), times, 1, amp, pha, old_curve);
    predict(yearly_model(model, 2024), times, 1, amp, pha, new_curve);
    EXPECT_EQ(series[0], old_curve[0]);
    EXPECT_EQ(series[1], new_curve[1]);
    EXPECT_GT(std::abs(old_curve[1] - new_curve[1]), 1e-4);  // the step, a few mm at this size
    EXPECT_LT(std::abs(old_curve[1] - new_curve[1]), 0.02);
    EXPECT_THROW(yearly_model(reference_model(0.0, {1e-4}, {1.0}, {0.0}), 2024), std::invalid_argument);

    // The extremes of two days about the year's end are each year's own: those of a search on
    // the old curve before 1 January, on the new one after.
    ExtremeSearch around;
    around.start = end - 86400.0;
    around.end = end + 86400.0;
    double a[3], b[3];
    to_components(amp, pha, a, b);
    std::vector<std::vector<Extreme>> both(1), before(1), after(1);
    find_extremes_yearly(model, around, 1, a, b, both);
    ExtremeSearch first = around, second = around;
    first.end = second.start = end;
    find_extremes(yearly_model(model, 2023), first, 1, a, b, before);
    find_extremes(yearly_model(model, 2024), second, 1, a, b, after);
    ASSERT_EQ(both[0].size(), before[0].size() + after[0].size());
    ASSERT_GE(before[0].size(), 3u);
    for (std::size_t k = 0; k < both[0].size(); ++k) {
        const Extreme& e = k < before[0].size() ? before[0][k] : after[0][k - before[0].size()];
        EXPECT_EQ(both[0][k].time, e.time);
        EXPECT_EQ(both[0][k].elevation, e.elevation);
    }
}

// The service's published predictions (Honolulu 3 days of 2023, Mayport a month of 2019,
// 0.001 m) from its published constants, under both conventions. Seen: Honolulu 1.9 mm RMS
// (3.9 worst) at each instant, 2.2 (3.4) yearly; Mayport 2.1 (5.3) at each instant, 1.3 (2.3)
// yearly. The limits are those with a little room; Mayport's month shows the service's own
// convention plainly.
TEST(YearlyNodal, PublishedSeries) {
    struct Case {
        const char* station;
        double instant_rms, instant_worst, yearly_rms, yearly_worst;  // m
    };
    for (const Case c :
         {Case{"1612340", 0.0025, 0.0050, 0.0025, 0.0045}, {"8720218", 0.0025, 0.0065, 0.0016, 0.0030}}) {
        SCOPED_TRACE(c.station);
        const auto constants =
            tides_test::read_constants(std::string(PREDICT_CHECK_DIR "/published/") + c.station + "_constants.csv");
        std::vector<const Constituent*> used;
        std::vector<double> amp, pha;
        for (const auto& k : constants) {
            used.push_back(find_constituent(k.name));
            ASSERT_NE(used.back(), nullptr) << k.name;
            amp.push_back(k.amplitude);
            pha.push_back(k.phase);
        }
        const TideModel model = astronomical_model(used);
        const auto series = tides_test::read_station_series(PREDICT_CHECK_DIR "/published/series.csv", c.station);
        std::vector<double> times;
        for (const auto& v : series) times.push_back(v.time);
        std::vector<double> instant(times.size()), yearly(times.size());
        predict(model, times, 1, amp.data(), pha.data(), instant.data());
        predict_yearly(model, times, 1, amp.data(), pha.data(), yearly.data());
        const auto misfit = [&](const std::vector<double>& q, double& rms, double& worst) {
            double sum2 = 0.0;
            worst = 0.0;
            for (std::size_t j = 0; j < q.size(); ++j) {
                const double d = q[j] - series[j].value;
                sum2 += d * d;
                worst = std::max(worst, std::abs(d));
            }
            rms = std::sqrt(sum2 / static_cast<double>(q.size()));
        };
        double rms_i, worst_i, rms_y, worst_y;
        misfit(instant, rms_i, worst_i);
        misfit(yearly, rms_y, worst_y);
        std::printf("%s, %zu values: at each instant rms %.4f m worst %.4f m; yearly rms %.4f m worst %.4f m\n",
                    c.station, times.size(), rms_i, worst_i, rms_y, worst_y);
        EXPECT_LT(rms_i, c.instant_rms);
        EXPECT_LT(worst_i, c.instant_worst);
        EXPECT_LT(rms_y, c.yearly_rms);
        EXPECT_LT(worst_y, c.yearly_worst);
    }
}

}  // namespace
