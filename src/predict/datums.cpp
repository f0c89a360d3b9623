// The datums from the turning points: the epoch is scanned in blocks of days, each block's
// phasors made once and then every position's turning points found and folded into its
// running sums, in time order; the tidal day of a turning point is the whole number of lunar
// days from the epoch's start to it.
#include "predict/datums.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "predict/harmonic_sum.h"
#include "predict/rotating_frame.h"
#include "predict/turning_points.h"

namespace tides::predict {

namespace {

// Turns each position's turning points into datum levels. Amplitudes and phases become components
// first, and compute_datums_from_components then runs the scan, passes each turning point through
// add into that position's DatumSums, and has finish turn the sums into levels. A tidal day is
// closed only when a point of another day arrives, so points must reach add in time order and
// finish must close the last day. The spring levels come from the constants alone, not from the
// scan.
constexpr std::size_t block_days = 32;
constexpr double inf = std::numeric_limits<double>::infinity();

// The infinities are the neutral starts of max and min, and in day_high and day_low they also mark
// a day that has had no such water yet. A day of -1 means none is open, so the first close_day
// adds nothing.
struct DatumSums {
    double hat = -inf, lat = inf;
    double high_sum = 0.0, low_sum = 0.0;
    std::size_t highs = 0, lows = 0;
    long day = -1;  // the tidal day being gathered
    double day_high = -inf, day_low = inf;
    double higher_high_sum = 0.0, lower_low_sum = 0.0;
    std::size_t days_with_high = 0, days_with_low = 0;
};

// The index test drops the partial day at the end from the daily means only; its waters still
// count in HAT, LAT, MHW and MLW. The default epoch has 6940 days, or 6705.3 tidal days, so days 0
// to 6704 count and 6705 does not.
void close_day(DatumSums& s, long tidal_days) {
    if (s.day >= 0 && s.day < tidal_days) {
        if (s.day_high > -inf) s.higher_high_sum += s.day_high, ++s.days_with_high;
        if (s.day_low < inf) s.lower_low_sum += s.day_low, ++s.days_with_low;
    }
    s.day_high = -inf;
    s.day_low = inf;
}

void add(DatumSums& s, const TurningPoint& p, double start, long tidal_days) {
    // A point 30 hours after the start gives 30 / 24.84 = 1.2, so day 1. Floor sends a time before
    // the start to a negative day, which close_day ignores, where a bare cast would put it in day
    // 0.
    const long day = static_cast<long>(std::floor((p.time - start) / tidal_day_seconds));
    if (day != s.day) {
        close_day(s, tidal_days);
        s.day = day;
    }
    if (p.high) {
        s.hat = std::max(s.hat, p.elevation);
        s.high_sum += p.elevation;
        ++s.highs;
        s.day_high = std::max(s.day_high, p.elevation);
    } else {
        s.lat = std::min(s.lat, p.elevation);
        s.low_sum += p.elevation;
        ++s.lows;
        s.day_low = std::min(s.day_low, p.elevation);
    }
}

Datums finish(DatumSums& s, long tidal_days, double springs) {
    close_day(s, tidal_days);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto mean = [&](double sum, std::size_t n) { return n > 0 ? sum / static_cast<double>(n) : nan; };
    Datums d{};
    d.HAT = s.highs > 0 ? s.hat : nan;
    d.LAT = s.lows > 0 ? s.lat : nan;
    d.MHW = mean(s.high_sum, s.highs);
    d.MLW = mean(s.low_sum, s.lows);
    d.MHHW = mean(s.higher_high_sum, s.days_with_high);
    d.MLLW = mean(s.lower_low_sum, s.days_with_low);
    // A mean without waters is NaN and carries through, so a level built from it is NaN too rather
    // than a plausible number.
    d.MTL = (d.MHW + d.MLW) / 2.0;
    d.DTL = (d.MHHW + d.MLLW) / 2.0;
    d.GT = d.MHHW - d.MLLW;
    d.MN = d.MHW - d.MLW;
    d.DHQ = d.MHHW - d.MHW;
    d.DLQ = d.MLW - d.MLLW;
    d.MHWS = d.MSL + springs;
    d.MLWS = d.MSL - springs;
    d.high_waters = s.highs;
    d.low_waters = s.lows;
    d.days_with_high = s.days_with_high;
    d.days_with_low = s.days_with_low;
    d.tidal_days = static_cast<std::size_t>(tidal_days);
    return d;
}

// The indices of M2 and S2 in the model, or -1.
long index_of(const TideModel& model, const char* name) {
    const Constituent* c = find_constituent(name);
    // Constituents are matched by address, so the model must hold the pointers find_constituent
    // returns. A model from reference_model lists none, which gives -1 and NaN spring levels.
    for (std::size_t k = 0; k < model.constituents.size(); ++k)
        if (model.constituents[k] == c) return static_cast<long>(k);
    return -1;
}

}  // namespace

void compute_datums_from_components(const TideModel& model, NodalConvention nodal, const DatumEpoch& epoch,
                                    std::size_t npos, const double* a, const double* b, Datums* out) {
    if (epoch.last_year < epoch.first_year) throw std::invalid_argument("the epoch ends before it starts");
    if (nodal == NodalConvention::yearly && model.reference)
        throw std::invalid_argument("the yearly node factors need an astronomical model");
    const std::size_t nhc = model.size();
    DayGrid grid;
    grid.start = year_start(epoch.first_year);
    grid.steps_per_day = steps_per_day(model);
    const double end = year_start(epoch.last_year + 1);
    const auto days = static_cast<std::size_t>(std::llround((end - grid.start) / 86400.0));
    const long tidal_days = static_cast<long>(std::floor((end - grid.start) / tidal_day_seconds));
    const TurningPointSearch search = turning_point_search(model, grid);

    std::vector<PositionTerms> terms;
    terms.reserve(npos);
    for (std::size_t i = 0; i < npos; ++i) terms.push_back(position_terms(search, a + i * nhc, b + i * nhc));
    std::vector<DatumSums> sums(npos);

    RotatingFrame frame;
    ScanBuffers buffers;
    std::vector<TurningPoint> points;
    // Blocks end at a year's end, so that each lies on one yearly curve.
    for (std::size_t first = 0, count = 0; first < days; first += count) {
        const double t = grid.start + static_cast<double>(first) * 86400.0;
        const auto to_year_end =
            static_cast<std::size_t>(std::llround((year_start(calendar_year(t) + 1) - t) / 86400.0));
        // A 365-day year takes eleven blocks of 32 days and one of 13. The loop advances by this
        // count, so the next block starts on 1 January.
        count = std::min(block_days, to_year_end);
        rotating_frame(model, nodal, grid, first, count, frame);
        for (std::size_t i = 0; i < npos; ++i) {
            // find_turning_points appends, so points left from the previous position would be
            // counted again here.
            points.clear();
            find_turning_points(frame, grid, search, terms[i], buffers, points);
            for (const TurningPoint& p : points) add(sums[i], p, grid.start, tidal_days);
        }
    }

    const long m2 = index_of(model, "M2"), s2 = index_of(model, "S2");
    for (std::size_t i = 0; i < npos; ++i) {
        double springs = std::numeric_limits<double>::quiet_NaN();
        // The hypotenuse of A cos G and A sin G gives back the amplitude A, without any node
        // factor.
        if (m2 >= 0 && s2 >= 0)
            springs = std::hypot(a[i * nhc + m2], b[i * nhc + m2]) + std::hypot(a[i * nhc + s2], b[i * nhc + s2]);
        out[i] = finish(sums[i], tidal_days, springs);
    }
}

void compute_datums(const TideModel& model, NodalConvention nodal, const DatumEpoch& epoch, std::size_t npos,
                    const double* amp, const double* pha, Datums* out) {
    const std::size_t nhc = model.size();
    std::vector<double> a(npos * nhc), b(npos * nhc);
    for (std::size_t i = 0; i < npos; ++i)
        to_components({amp + i * nhc, nhc}, {pha + i * nhc, nhc}, a.data() + i * nhc, b.data() + i * nhc);
    compute_datums_from_components(model, nodal, epoch, npos, a.data(), b.data(), out);
}

}  // namespace tides::predict
