// The differences are the database's value less the astronomical one, the arguments' taken
// the short way round the circle.
#include "predict_tool/reference_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "output/text_output.h"
#include "predict/nodal.h"
#include "predict/utc_time.h"
#include "predict_tool/constituent_check.h"
#include "predict_tool/database_constituents.h"

namespace tides::predict_tool {

namespace {

// a - b in (-180, 180].
double angle_difference(double a, double b) {
    // std::fmod keeps the sign of a - b, so d lies strictly between -360 and 360 and a single turn
    // added or taken off is enough. For a = 359 and b = 1 it gives 358, which becomes -2.
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    // The test includes -180 itself, so that half a turn comes out as +180 whichever way it
    // arises.
    if (d <= -180.0) d += 360.0;
    return d;
}

}  // namespace

int check_reference(const Options& o) {
    const auto db = read_database_header("coastdata.tdb");
    std::vector<bool> keep;
    // keep is filled here with flags that follow db, while table has entries for the kept
    // constituents alone; hence the two counters k and t below.
    const auto table = predicted_constituents(db, o.skip_unknown, keep);
    const predict::NodalState state = predict::nodal_state(*o.check_reference);
    std::string out = "coastdata.tdb header against the astronomical arguments at " +
                      predict::format_utc_time(*o.check_reference) + "\n";
    out += "constituent      nfact          f   nfact - f       eqarg      V + u  eqarg - (V + u)\n";
    double worst_f = 0, worst_phase = 0;
    std::size_t t = 0;
    for (std::size_t k = 0; k < db.size(); ++k) {
        if (!keep[k]) continue;
        const predict::Constituent& c = *table[t++];
        const predict::NodalCorrection nodal = predict::nodal_correction(c, state);
        const double vu = predict::wrap_degrees(predict::equilibrium_argument(c, state.longitudes) + nodal.u);
        const double df = db[k].nfact - nodal.f, dp = angle_difference(db[k].eqarg, vu);
        // The extremes are taken on absolute values, while each line prints its difference with
        // its sign.
        worst_f = std::max(worst_f, std::abs(df));
        worst_phase = std::max(worst_phase, std::abs(dp));
        char line[160];
        std::snprintf(line, sizeof line, "%-10s %10.7f %10.7f %11.7f %11.6f %10.6f %16.6f\n", db[k].name.c_str(),
                      db[k].nfact, nodal.f, df, db[k].eqarg, vu, dp);
        out += line;
    }
    char line[160];
    std::snprintf(line, sizeof line, "largest differences: nodal factor %.7f, argument %.6f degrees\n", worst_f,
                  worst_phase);
    out += line;
    // The text is written only once it is complete, so an exception thrown above leaves no partial
    // table.
    TextOutput standard = TextOutput::standard_output();
    standard.append(out);
    standard.close();
    return 0;
}

}  // namespace tides::predict_tool
