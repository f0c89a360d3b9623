// The tidal datums: closed-form series, the node factors, three stations' published datums,
// and the 6-minute brute-force scan.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "brute_force_datums.h"
#include "predict/constituents.h"
#include "predict/datums.h"
#include "predict/nodal.h"
#include "station_data.h"

namespace {

using namespace tides::predict;

constexpr double pi = std::numbers::pi;
constexpr double lunar_day_speed = 2.0 * pi / tidal_day_seconds;  // rad/s

struct Station {
    TideModel model;
    std::vector<double> amp, pha;
};

Station station(const std::vector<tides_test::StationConstituent>& constants) {
    Station s;
    std::vector<const Constituent*> used;
    for (const auto& c : constants) {
        const Constituent* found = find_constituent(c.name);
        if (!found) throw std::runtime_error("unknown constituent " + c.name);
        used.push_back(found);
        s.amp.push_back(c.amplitude);
        s.pha.push_back(c.phase);
    }
    s.model = astronomical_model(used);
    return s;
}

Station published_station(const std::string& id) {
    if (id == "9447130") return station(tides_test::read_station(PREDICT_CHECK_DIR "/station.csv"));
    return station(tides_test::read_constants(PREDICT_CHECK_DIR "/published/" + id + "_constants.csv"));
}

Datums datums_of(const TideModel& model, const std::vector<double>& amp, const std::vector<double>& pha,
                 NodalConvention nodal = NodalConvention::instant, DatumEpoch epoch = {}) {
    Datums d;
    compute_datums(model, nodal, epoch, 1, amp.data(), pha.data(), &d);
    return d;
}

// Node factors held at 1: a reference frame at the epoch's start, each term
// A cos(speed (t - T) + eqarg - G) with G = 0.
struct HeldTerm {
    double speed;  // rad/s
    double amp;
    double eqarg;  // degrees
};

Datums held_datums(const std::vector<HeldTerm>& terms) {
    std::vector<double> freq, nfact, eqarg, amp, pha;
    for (const auto& t : terms) {
        freq.push_back(t.speed);
        nfact.push_back(1.0);
        eqarg.push_back(t.eqarg);
        amp.push_back(t.amp);
        pha.push_back(0.0);
    }
    const TideModel model = reference_model(year_start(1983), freq, nfact, eqarg);
    return datums_of(model, amp, pha);
}

double speed_of(const char* name) { return speed_radians_per_second(*find_constituent(name)); }

// q = A2 cos 2x + A1 cos x, x advancing a turn a lunar day: the highs at x = 0 (A2 + A1) and,
// for A1 < 4 A2, at x = 180 degrees (A2 - A1); the lows at cos x = -A1 / (4 A2), both
// -A2 - A1^2 / (8 A2); for A1 > 4 A2 one high (A2 + A1) and one low (A2 - A1) a day.
TEST(Datums, ClosedFormSeriesWithNodeFactorsHeld) {
    struct Case {
        const char* what;
        std::vector<HeldTerm> terms;
        double hat, mhhw, mhw, mlw, mllw, lat;
        double mean_tolerance;  // MHW and MLW take in the partial last day's extremes too
        bool high_every_day = true;
    };
    const double m2 = speed_of("M2"), k1 = speed_of("K1"), o1 = speed_of("O1");
    const double mixed_low = -1.0 - 0.25 / 8.0, strong_low = -1.0 - 4.0 / 8.0;
    const Case cases[] = {
        {"single M2", {{m2, 1.3, 20.0}}, 1.3, 1.3, 1.3, -1.3, -1.3, -1.3, 1e-9},
        {"semidiurnal, half as much diurnal",
         {{2 * lunar_day_speed, 1.0, 80.0}, {lunar_day_speed, 0.5, 40.0}},
         1.5,
         1.5,
         1.0,
         mixed_low,
         mixed_low,
         mixed_low,
         1e-4},
        {"semidiurnal, twice as much diurnal",
         {{2 * lunar_day_speed, 1.0, 80.0}, {lunar_day_speed, 2.0, 40.0}},
         3.0,
         3.0,
         1.0,
         strong_low,
         strong_low,
         strong_low,
         2e-4},
        {"diurnal over four times the semidiurnal",
         {{2 * lunar_day_speed, 1.0, 80.0}, {lunar_day_speed, 5.0, 40.0}},
         6.0,
         6.0,
         6.0,
         -4.0,
         -4.0,
         -4.0,
         1e-9},
        {"pure diurnal at K1's speed", {{k1, 0.7, 10.0}}, 0.7, 0.7, 0.7, -0.7, -0.7, -0.7, 1e-9},
        // Slower than the lunar day: now and then a tidal day with no high water, left out of MHHW.
        {"pure diurnal at O1's speed", {{o1, 0.7, 10.0}}, 0.7, 0.7, 0.7, -0.7, -0.7, -0.7, 1e-9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Datums d = held_datums(c.terms);
        EXPECT_NEAR(d.HAT, c.hat, 1e-7);
        EXPECT_NEAR(d.MHHW, c.mhhw, 1e-7);
        EXPECT_NEAR(d.MHW, c.mhw, c.mean_tolerance);
        EXPECT_NEAR(d.MLW, c.mlw, c.mean_tolerance);
        EXPECT_NEAR(d.MLLW, c.mllw, 1e-7);
        EXPECT_NEAR(d.LAT, c.lat, 1e-7);
        EXPECT_NEAR(d.MTL, (d.MHW + d.MLW) / 2, 1e-12);
        EXPECT_NEAR(d.DTL, (d.MHHW + d.MLLW) / 2, 1e-12);
        EXPECT_DOUBLE_EQ(d.GT, d.MHHW - d.MLLW);
        EXPECT_DOUBLE_EQ(d.MN, d.MHW - d.MLW);
        EXPECT_DOUBLE_EQ(d.DHQ, d.MHHW - d.MHW);
        EXPECT_DOUBLE_EQ(d.DLQ, d.MLW - d.MLLW);
        EXPECT_EQ(d.MSL, 0.0);
        EXPECT_TRUE(std::isnan(d.MHWS) && std::isnan(d.MLWS));  // no M2 and S2 by name
        EXPECT_EQ(d.tidal_days, 6705u);                         // 6940 days of 24 hours, 6705.3 lunar days
        if (c.high_every_day)
            EXPECT_EQ(d.days_with_high, d.tidal_days);
        else
            EXPECT_LT(d.days_with_high, d.tidal_days);
    }
}

// With the node factors, a single M2's highest and lowest waters are its amplitude times the
// largest node factor of the epoch, at each instant or at the middle of each year; MHWS and
// MLWS are the M2 and S2 amplitudes' sum about MSL.
TEST(Datums, SingleM2FollowsTheNodeFactor) {
    const Constituent* m2 = find_constituent("M2");
    const TideModel model = astronomical_model({m2, find_constituent("S2")});
    const std::vector<double> amp = {1.2, 0.0}, pha = {30.0, 0.0};
    const DatumEpoch epoch{1990, 2000};
    double largest = 0.0, largest_yearly = 0.0;
    for (double t = year_start(epoch.first_year); t < year_start(epoch.last_year + 1); t += 3600.0)
        largest = std::max(largest, nodal_correction(*m2, nodal_state(t)).f);
    for (int year = epoch.first_year; year <= epoch.last_year; ++year)
        largest_yearly = std::max(largest_yearly, nodal_correction(*m2, nodal_state(mid_year(year))).f);
    ASSERT_GT(largest - largest_yearly, 1e-4);  // the two conventions differ here
    const Datums instant = datums_of(model, amp, pha, NodalConvention::instant, epoch);
    EXPECT_NEAR(instant.HAT, 1.2 * largest, 1e-6);
    EXPECT_NEAR(instant.LAT, -1.2 * largest, 1e-6);
    const Datums yearly = datums_of(model, amp, pha, NodalConvention::yearly, epoch);
    EXPECT_NEAR(yearly.HAT, 1.2 * largest_yearly, 1e-6);
    EXPECT_NEAR(yearly.LAT, -1.2 * largest_yearly, 1e-6);
    EXPECT_DOUBLE_EQ(instant.MHWS, 1.2);
    EXPECT_DOUBLE_EQ(instant.MLWS, -1.2);
}

// Positions are independent of the others in the call: each alone gives the same bits as all
// together, as threads sharing positions out need.
TEST(Datums, APositionsDatumsDoNotDependOnItsCompany) {
    const Station s = published_station("8720218");
    const std::size_t nhc = s.amp.size();
    std::vector<double> amp = s.amp, pha = s.pha;
    for (std::size_t k = 0; k < nhc; ++k) amp.push_back(0.5 * s.amp[k]), pha.push_back(s.pha[k] + 30.0);
    for (std::size_t k = 0; k < nhc; ++k) amp.push_back(s.amp[nhc - 1 - k]), pha.push_back(s.pha[k]);
    const DatumEpoch epoch{2000, 2001};
    std::vector<Datums> together(3);
    compute_datums(s.model, NodalConvention::yearly, epoch, 3, amp.data(), pha.data(), together.data());
    for (std::size_t i = 0; i < 3; ++i) {
        Datums alone;
        compute_datums(s.model, NodalConvention::yearly, epoch, 1, amp.data() + i * nhc, pha.data() + i * nhc, &alone);
        const double a[] = {alone.HAT, alone.LAT, alone.MHW, alone.MLW, alone.MHHW, alone.MLLW};
        const double t[] = {together[i].HAT, together[i].LAT,  together[i].MHW,
                            together[i].MLW, together[i].MHHW, together[i].MLLW};
        for (std::size_t k = 0; k < std::size(a); ++k) EXPECT_EQ(a[k], t[k]) << i << " " << k;
        EXPECT_EQ(alone.high_waters, together[i].high_waters);
    }
}

TEST(Datums, RefusesAReversedEpochAndYearlyFactorsOfAReferenceFrame) {
    const TideModel model = astronomical_model({find_constituent("M2")});
    const double amp = 1.0, pha = 0.0;
    Datums d;
    EXPECT_THROW(compute_datums(model, NodalConvention::instant, {2001, 2000}, 1, &amp, &pha, &d),
                 std::invalid_argument);
    const TideModel frame = reference_model(0.0, {1.4e-4}, {1.0}, {0.0});
    EXPECT_THROW(compute_datums(frame, NodalConvention::yearly, {}, 1, &amp, &pha, &d), std::invalid_argument);
}

// The service's published datums of three stations (1983-2001, relative to MSL) from their
// published constants. HAT and LAT are its own scan of predictions, so a scan lands near
// them: seen within 0.4 cm at Honolulu and Mayport, 2.1 cm (HAT) and 1.3 cm (LAT) at Seattle
// under either convention. The means are observed ones, which the harmonic means follow
// within 2.5 cm at all three (MLLW at Mayport and Seattle, GT at Mayport the farthest).
TEST(Datums, PublishedStations) {
    struct Case {
        const char* id;
        double extremes;  // HAT and LAT, m
        double means;     // the rest, m
    };
    const char* names[] = {"HAT", "LAT", "MHHW", "MHW", "MTL", "DTL", "MLW", "MLLW", "GT", "MN", "DHQ", "DLQ"};
    for (const Case c : {Case{"9447130", 0.025, 0.03}, {"1612340", 0.01, 0.03}, {"8720218", 0.01, 0.03}}) {
        SCOPED_TRACE(c.id);
        const Station s = published_station(c.id);
        const auto published = tides_test::read_published_datums(PREDICT_CHECK_DIR "/published/datums.csv", c.id);
        for (NodalConvention nodal : {NodalConvention::instant, NodalConvention::yearly}) {
            SCOPED_TRACE(nodal == NodalConvention::instant ? "instant" : "yearly");
            const Datums d = datums_of(s.model, s.amp, s.pha, nodal);
            const double ours[] = {d.HAT, d.LAT, d.MHHW, d.MHW, d.MTL, d.DTL, d.MLW, d.MLLW, d.GT, d.MN, d.DHQ, d.DLQ};
            std::printf("%s %-7s", c.id, nodal == NodalConvention::instant ? "instant" : "yearly");
            for (std::size_t k = 0; k < std::size(names); ++k) {
                const double expected = published.at(names[k]);
                std::printf(" %s %+.3f", names[k], ours[k] - expected);
                EXPECT_NEAR(ours[k], expected, k < 2 ? c.extremes : c.means) << names[k];
            }
            std::printf("\n");
            // MHWS and MLWS from the M2 and S2 amplitudes.
            const double springs = s.amp[0] + s.amp[1];  // M2 and S2 lead every file
            EXPECT_NEAR(d.MHWS, springs, 1e-12);
            EXPECT_NEAR(d.MLWS, -springs, 1e-12);
        }
    }
}

}  // namespace

namespace {

// The fast scan against the 6-minute brute force, on the three stations and on a shallow-water
// tide with double high waters (an M4 strong enough to split the M2 high water in two, more or
// less deeply as the spring-neap cycle goes). Where the double high water fades into a single
// one its dip becomes a pair of turning points minutes apart, which 6-minute samples cannot
// resolve and the scan's cubic test can: there the counts may differ by a few.
TEST(Datums, AgreesWithTheSixMinuteScan) {
    const Station seattle = published_station("9447130");
    const std::size_t nhc = seattle.amp.size();
    std::vector<double> amp = seattle.amp, pha = seattle.pha;
    for (const char* id : {"1612340", "8720218"}) {
        const Station other = published_station(id);
        // The same 37 constituents, in Seattle's order.
        for (std::size_t k = 0; k < nhc; ++k)
            for (std::size_t l = 0; l < nhc; ++l)
                if (other.model.constituents[l] == seattle.model.constituents[k]) {
                    amp.push_back(other.amp[l]);
                    pha.push_back(other.pha[l]);
                }
    }
    std::vector<double> shallow(nhc, 0.0), shallow_phase(nhc, 0.0);
    for (std::size_t k = 0; k < nhc; ++k) {
        const std::string& name = seattle.model.constituents[k]->name;
        if (name == "M2") shallow[k] = 1.0;
        if (name == "S2") shallow[k] = 0.3, shallow_phase[k] = 40.0;
        if (name == "M4") shallow[k] = 0.3, shallow_phase[k] = 180.0;
        if (name == "K1") shallow[k] = 0.1, shallow_phase[k] = 70.0;
    }
    amp.insert(amp.end(), shallow.begin(), shallow.end());
    pha.insert(pha.end(), shallow_phase.begin(), shallow_phase.end());
    const std::size_t npos = amp.size() / nhc;
    ASSERT_EQ(npos, 4u);

    struct Run {
        NodalConvention nodal;
        DatumEpoch epoch;
    };
    for (const Run run : {Run{NodalConvention::instant, {}}, Run{NodalConvention::yearly, {1999, 2001}}}) {
        SCOPED_TRACE(run.nodal == NodalConvention::instant ? "instant" : "yearly");
        std::vector<Datums> fast(npos);
        compute_datums(seattle.model, run.nodal, run.epoch, npos, amp.data(), pha.data(), fast.data());
        const std::vector<Datums> slow =
            tides_test::brute_force_datums(seattle.model, run.nodal, run.epoch, npos, amp.data(), pha.data());
        for (std::size_t i = 0; i < npos; ++i) {
            SCOPED_TRACE(i);
            const Datums& f = fast[i];
            const Datums& s = slow[i];
            printf("position %zu: HAT %+.2e LAT %+.2e MHHW %+.2e MHW %+.2e MLW %+.2e MLLW %+.2e highs %zu/%zu\n", i,
                   f.HAT - s.HAT, f.LAT - s.LAT, f.MHHW - s.MHHW, f.MHW - s.MHW, f.MLW - s.MLW, f.MLLW - s.MLLW,
                   f.high_waters, s.high_waters);
            EXPECT_NEAR(f.HAT, s.HAT, 0.001);
            EXPECT_NEAR(f.LAT, s.LAT, 0.001);
            for (auto [ours, theirs] : {std::pair{f.MHHW, s.MHHW}, {f.MHW, s.MHW}, {f.MLW, s.MLW}, {f.MLLW, s.MLLW}})
                EXPECT_NEAR(ours, theirs, 0.005);
            const std::size_t unresolved = i == 3 ? 10 : 0;
            EXPECT_LE(f.high_waters - s.high_waters, unresolved);  // never fewer than the samples show
            EXPECT_EQ(f.high_waters - s.high_waters, f.low_waters - s.low_waters);
            EXPECT_EQ(f.days_with_high, s.days_with_high);
        }
    }
}

}  // namespace
