// The anchors and the rotations. The phase's advance through a day is unwrapped against the
// constituent's mean speed, whose day's turn it differs from by the change of u in a day
// (hundredths of a degree), so the ratio's angle is the true advance, not one off by a turn.
#include "predict/rotating_frame.h"

#include <cmath>

#include "predict/degree.h"

namespace tides::predict {

void rotating_frame(const TideModel& model, NodalConvention convention, const DayGrid& grid, std::size_t first_day,
                    std::size_t days, RotatingFrame& frame) {
    const std::size_t nhc = model.size();
    const std::size_t spd = grid.steps_per_day;
    frame.nhc = nhc;
    frame.ninstants = days * spd + 1;
    frame.first_instant = first_day * spd;
    frame.zr.resize(nhc * frame.ninstants);
    frame.zi.resize(nhc * frame.ninstants);
    const std::vector<double> speed = speeds(model);
    std::vector<ConstituentPhase> start(nhc), end(nhc);
    const auto put = [&](std::size_t j, std::size_t k, double re, double im) {
        frame.zr[k * frame.ninstants + j] = re;
        frame.zi[k * frame.ninstants + j] = im;
    };
    for (std::size_t d = 0; d < days; ++d) {
        const double t0 = grid.start + static_cast<double>(first_day + d) * 86400.0;
        const TideModel curve = convention_model(model, convention, t0);
        constituent_phases(curve, t0, start);
        constituent_phases(curve, t0 + 86400.0, end);
        for (std::size_t k = 0; k < nhc; ++k) {
            const double turn = speed[k] * 86400.0 / degree;
            const double advance = turn + std::remainder(end[k].phase - start[k].phase - turn, 360.0);
            const double angle = advance / static_cast<double>(spd) * degree;
            const double modulus =
                start[k].f > 0.0 ? std::pow(end[k].f / start[k].f, 1.0 / static_cast<double>(spd)) : 1.0;
            const double rr = modulus * std::cos(angle), ri = modulus * std::sin(angle);
            double zr = start[k].f * std::cos(start[k].phase * degree);
            double zi = start[k].f * std::sin(start[k].phase * degree);
            for (std::size_t s = 0; s < spd; ++s) {
                put(d * spd + s, k, zr, zi);
                const double nr = zr * rr - zi * ri;
                zi = zr * ri + zi * rr;
                zr = nr;
            }
        }
    }
    // The ending instant on the last day's curve, as the day's own end.
    for (std::size_t k = 0; k < nhc; ++k)
        put(days * spd, k, end[k].f * std::cos(end[k].phase * degree), end[k].f * std::sin(end[k].phase * degree));
}

}  // namespace tides::predict
