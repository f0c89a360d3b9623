// The harmonic sum against a direct evaluation of f A cos(V + u - G) term by term, in both
// frames, and the extremes against a brute-force search of the same curve second by second and
// against the extremes of the parts of their range.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "predict/degree.h"
#include "predict/extremes.h"
#include "predict/harmonic_sum.h"
#include "predict/nodal.h"
#include "predict/utc_time.h"

namespace {

using namespace tides::predict;

TEST(HarmonicSum, ReferenceFrameByHand) {
    // One constituent of period 12 h: nfact 1.2, eqarg 30, A 2, G 10. At T the phase is 20
    // degrees; 3 hours later it has advanced by 90.
    const double T = 1767225600.0, omega = 2 * std::numbers::pi / 43200.0;
    const TideModel model = reference_model(T, {omega}, {1.2}, {30.0});
    const double amp[] = {2.0}, pha[] = {10.0};
    const double times[] = {T, T + 10800.0, T - 21600.0};
    double out[3];
    predict(model, times, 1, amp, pha, out);
    EXPECT_NEAR(out[0], 2.4 * std::cos(20 * degree), 1e-12);
    EXPECT_NEAR(out[1], 2.4 * std::cos(110 * degree), 1e-12);
    EXPECT_NEAR(out[2], 2.4 * std::cos(-160 * degree), 1e-12);
}

TEST(HarmonicSum, AgreesWithTermByTermEvaluation) {
    std::mt19937_64 random(15);
    std::uniform_real_distribution<double> amplitude(0.0, 2.0), phase(-360.0, 720.0);
    std::vector<const Constituent*> all;
    for (const Constituent& c : constituent_table()) all.push_back(&c);
    const TideModel model = astronomical_model(all);
    const std::size_t nhc = all.size(), npos = 3;
    std::vector<double> amp(npos * nhc), pha(npos * nhc), times;
    for (double& a : amp) a = amplitude(random);
    for (double& g : pha) g = phase(random);
    for (double t = *parse_utc_time("1995-06-01"); t < *parse_utc_time("2040-01-01"); t += 86400.0 * 397.3 + 977.0)
        times.push_back(t);
    std::vector<double> out(npos * times.size());
    predict(model, times, npos, amp.data(), pha.data(), out.data());
    for (std::size_t j = 0; j < times.size(); ++j) {
        const NodalState state = nodal_state(times[j]);
        for (std::size_t i = 0; i < npos; ++i) {
            double q = 0.0;
            for (std::size_t k = 0; k < nhc; ++k) {
                const NodalCorrection nc = nodal_correction(*all[k], state);
                const double V = equilibrium_argument(*all[k], state.longitudes);
                q += nc.f * amp[i * nhc + k] * std::cos((V + nc.u - pha[i * nhc + k]) * degree);
            }
            EXPECT_NEAR(out[i * times.size() + j], q, 1e-12) << format_utc_time(times[j]);
        }
    }
}

TEST(Extremes, PureWaveTurnsAtItsCrests) {
    const double T = 1767225600.0, period = 44714.164;  // M2's period in seconds
    const TideModel model = reference_model(T, {2 * std::numbers::pi / period}, {1.0}, {0.0});
    const double a[] = {1.5}, b[] = {0.0};  // the components of 1.5 at phase 0
    std::vector<std::vector<Extreme>> out(1);
    find_extremes(model, {T + 1.0, T + 3 * period - 100.0}, 1, a, b, out);
    ASSERT_EQ(out[0].size(), 5u);  // low, high, low, high, low
    for (std::size_t n = 0; n < out[0].size(); ++n) {
        EXPECT_EQ(out[0][n].high, n % 2 == 1);
        EXPECT_NEAR(out[0][n].time, T + (n + 1) * period / 2, 0.5);
        EXPECT_NEAR(out[0][n].elevation, n % 2 ? 1.5 : -1.5, 1e-9);
    }
}

TEST(Extremes, AgreeWithSecondBySecondSearch) {
    // A mixed tide with shallow-water terms, whose turning points come at uneven times.
    const char* names[] = {"M2", "S2", "K1", "O1", "M4", "MS4", "M6"};
    const double amps[] = {1.0, 0.3, 0.6, 0.4, 0.15, 0.08, 0.05}, phas[] = {10, 40, 200, 180, 300, 20, 90};
    std::vector<const Constituent*> list;
    for (const char* n : names) list.push_back(find_constituent(n));
    const TideModel model = astronomical_model(list);
    const double start = *parse_utc_time("2031-03-01"), end = start + 3 * 86400.0;
    double a[7], b[7];
    to_components(amps, phas, a, b);
    std::vector<std::vector<Extreme>> out(1);
    find_extremes(model, {start, end}, 1, a, b, out);
    std::vector<double> times;
    for (double t = start; t <= end; t += 1.0) times.push_back(t);
    std::vector<double> q(times.size());
    predict(model, times, 1, amps, phas, q.data());
    std::vector<Extreme> brute;
    for (std::size_t j = 1; j + 1 < q.size(); ++j) {
        if (q[j] > q[j - 1] && q[j] >= q[j + 1]) brute.push_back({times[j], q[j], true});
        if (q[j] < q[j - 1] && q[j] <= q[j + 1]) brute.push_back({times[j], q[j], false});
    }
    ASSERT_EQ(out[0].size(), brute.size());
    ASSERT_GE(brute.size(), 10u);
    for (std::size_t n = 0; n < brute.size(); ++n) {
        EXPECT_EQ(out[0][n].high, brute[n].high);
        EXPECT_NEAR(out[0][n].time, brute[n].time, 1.5);
        // The nodal phases held for 10 minutes move by up to 2e-4 degrees: a few micrometres.
        EXPECT_NEAR(out[0][n].elevation, brute[n].elevation, 1e-5);
    }
}

TEST(Extremes, ARangeHasTheExtremesOfItsParts) {
    // Ranges that start and end within a day and span more than one block of days: the range cut
    // anywhere gives the same extremes, each within its part, with the same bits.
    const char* names[] = {"M2", "S2", "N2", "K1", "O1", "M4", "MS4"};
    const double amps[] = {1.2, 0.4, 0.25, 0.3, 0.2, 0.12, 0.06}, phas[] = {80, 110, 60, 200, 180, 300, 20};
    std::vector<const Constituent*> list;
    for (const char* n : names) list.push_back(find_constituent(n));
    const TideModel model = astronomical_model(list);
    double a[7], b[7];
    to_components(amps, phas, a, b);
    const double start = *parse_utc_time("2031-03-01T07:13:20Z"), end = start + 70 * 86400.0 + 5000.0;
    std::vector<std::vector<Extreme>> whole(1);
    find_extremes(model, {start, end}, 1, a, b, whole);
    ASSERT_GE(whole[0].size(), 260u);
    for (const double cut : {start + 33 * 86400.0 + 4321.0, start + 0.5, end - 0.5}) {
        SCOPED_TRACE(format_utc_time(cut));
        std::vector<std::vector<Extreme>> parts(1);
        find_extremes(model, {start, cut}, 1, a, b, parts);
        const std::size_t first_part = parts[0].size();
        for (const Extreme& e : parts[0]) EXPECT_TRUE(e.time > start && e.time <= cut);
        find_extremes(model, {cut, end}, 1, a, b, parts);
        for (std::size_t n = first_part; n < parts[0].size(); ++n)
            EXPECT_TRUE(parts[0][n].time > cut && parts[0][n].time <= end);
        ASSERT_EQ(parts[0].size(), whole[0].size());
        for (std::size_t n = 0; n < whole[0].size(); ++n) {
            EXPECT_EQ(parts[0][n].time, whole[0][n].time);
            EXPECT_EQ(parts[0][n].elevation, whole[0][n].elevation);
            EXPECT_EQ(parts[0][n].high, whole[0][n].high);
        }
    }
}

}  // namespace
