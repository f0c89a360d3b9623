// Six-minute samples a day at a time, then the plain means.
#include "brute_force_datums.h"

#include <cmath>
#include <limits>

#include "predict/harmonic_sum.h"
#include "predict/yearly_nodal.h"

namespace tides_test {

using namespace tides::predict;

namespace {
// Starting value for the running extremes; while it is still there, no high or low water has been
// seen.
constexpr double inf = std::numeric_limits<double>::infinity();
}

// Returns one Datums per position. The result holds the extremes, the four mean waters and the
// counts; the derived levels such as MTL and GT are not set here.
std::vector<Datums> brute_force_datums(const TideModel& model, NodalConvention nodal, const DatumEpoch& epoch,
                                       std::size_t npos, const double* amp, const double* pha) {
    const double start = year_start(epoch.first_year), end = year_start(epoch.last_year + 1);
    const double step = 360.0;
    // 240 samples of 360 s make 86400 s, so each block predicts one 24-hour day and q stays small
    // however long the epoch.
    const long long per_day = 240;
    // Rounded down to whole tidal days: 1983-2001 has 6940 days of 24 hours, 6705.3 tidal days, so
    // 6705 count.
    const long tidal_days = static_cast<long>(std::floor((end - start) / tidal_day_seconds));
    struct Sums {
        // Running totals of one position; day_high and day_low belong to the tidal day still open,
        // and day = -1 means none is open yet.
        double hat = -inf, lat = inf, high = 0, low = 0, hh = 0, ll = 0, day_high = -inf, day_low = inf;
        long highs = 0, lows = 0, nhh = 0, nll = 0, day = -1;
    };
    std::vector<Sums> sums(npos);
    // Adds the open day's higher high and lower low water to the sums. The partial day at the
    // epoch's end is left out, and a day without a high (or low) water adds nothing to that mean
    // or its count.
    const auto close = [&](Sums& s) {
        if (s.day >= 0 && s.day < tidal_days) {
            if (s.day_high > -inf) s.hh += s.day_high, ++s.nhh;
            if (s.day_low < inf) s.ll += s.day_low, ++s.nll;
        }
        s.day_high = -inf;
        s.day_low = inf;
    };

    std::vector<double> times, q;
    // Year by year, each on its own curve: samples n = 1 .. N of the year (from just after its
    // 1 January 00:00 to the next one) are judged, a day's worth at a time, with neighbours
    // n - 1 and n + 1 taken on the same curve.
    for (int year = epoch.first_year; year <= epoch.last_year; ++year) {
        const TideModel curve = convention_model(model, nodal, year_start(year));
        const double ys = year_start(year);
        const auto samples = std::llround((year_start(year + 1) - ys) / step);
        for (long long first = 1; first <= samples; first += per_day) {
            const long long last = std::min<long long>(samples, first + per_day - 1);
            times.clear();
            // One extra sample at each end, 242 times for a full block, gives the block's first
            // and last samples both neighbours, so an extreme at a block's edge is judged once.
            for (long long n = first - 1; n <= last + 1; ++n) times.push_back(ys + static_cast<double>(n) * step);
            q.resize(npos * times.size());
            predict(curve, times, npos, amp, pha, q.data());
            for (std::size_t i = 0; i < npos; ++i) {
                const double* row = q.data() + i * times.size();
                for (std::size_t j = 1; j + 1 < times.size(); ++j) {
                    // Strict on the left only, so of two equal top samples just the first counts:
                    // in 1, 2, 2, 1 the second 2 is not above its predecessor.
                    const bool high = row[j] > row[j - 1] && row[j] >= row[j + 1];
                    const bool low = row[j] < row[j - 1] && row[j] <= row[j + 1];
                    if (!high && !low) continue;
                    const double curvature = row[j - 1] - 2.0 * row[j] + row[j + 1];
                    // Vertex of the parabola, in steps from the middle sample. Heights 1, 3, 2
                    // give curvature -3, offset 1/6 (60 s later) and value 3 + 0.25 / 6 = 3.042.
                    // The offset stays within half a step, which keeps successive extremes in time
                    // order.
                    const double offset = curvature != 0.0 ? 0.5 * (row[j - 1] - row[j + 1]) / curvature : 0.0;
                    const double value = row[j] - 0.25 * (row[j - 1] - row[j + 1]) * offset;
                    const double t = times[j] + offset * step;
                    Sums& s = sums[i];
                    // The day comes from the vertex's time, not the sample's, as the two can fall
                    // on either side of a day's boundary.
                    const long day = static_cast<long>(std::floor((t - start) / tidal_day_seconds));
                    // The old day must be closed before s.day changes, since close reads it to
                    // decide whether the day counts.
                    if (day != s.day) close(s), s.day = day;
                    if (high) {
                        // HAT and MHW take in each high water, those of the partial last day too;
                        // only the daily means are held to whole tidal days.
                        s.hat = std::max(s.hat, value), s.high += value, ++s.highs;
                        s.day_high = std::max(s.day_high, value);
                    } else {
                        s.lat = std::min(s.lat, value), s.low += value, ++s.lows;
                        s.day_low = std::min(s.day_low, value);
                    }
                }
            }
        }
    }
    std::vector<Datums> out(npos);
    for (std::size_t i = 0; i < npos; ++i) {
        Sums& s = sums[i];
        // No later extreme closes the last open day, so it is done here, before the daily means
        // are formed.
        close(s);
        Datums& d = out[i];
        d.HAT = s.hat;
        d.LAT = s.lat;
        // A position with no high water at all divides 0 by 0 and gets NaN, while its HAT stays at
        // minus infinity.
        d.MHW = s.high / static_cast<double>(s.highs);
        d.MLW = s.low / static_cast<double>(s.lows);
        d.MHHW = s.hh / static_cast<double>(s.nhh);
        d.MLLW = s.ll / static_cast<double>(s.nll);
        d.high_waters = static_cast<std::size_t>(s.highs);
        d.low_waters = static_cast<std::size_t>(s.lows);
        d.days_with_high = static_cast<std::size_t>(s.nhh);
        d.days_with_low = static_cast<std::size_t>(s.nll);
        d.tidal_days = static_cast<std::size_t>(tidal_days);
    }
    return out;
}

}  // namespace tides_test
