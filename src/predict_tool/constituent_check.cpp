// The refusal of a constituent that is not what its name says gives both speeds, so that the
// reader sees which constituent the frequency belongs to.
#include "predict_tool/constituent_check.h"

#include <cstdio>
#include <string>

#include "failures/file_failure.h"

namespace tides::predict_tool {

// Looks up each database constituent by name and checks its frequency against the table's speed,
// stopping at the first refusal. keep stays parallel to db, while the returned list holds only the
// constituents kept, so the two are indexed alike only if none was left out.
std::vector<const predict::Constituent*> predicted_constituents(const std::vector<DatabaseConstituent>& db,
                                                                bool skip_unknown, std::vector<bool>& keep) {
    std::vector<const predict::Constituent*> out;
    keep.assign(db.size(), true);
    for (std::size_t k = 0; k < db.size(); ++k) {
        const predict::Constituent* c = predict::find_constituent(db[k].name);
        const std::string where = "coastdata.tdb:" + std::to_string(db[k].line);
        if (!c) {
            if (!skip_unknown)
                throw FileFailure(where + ": constituent \"" + db[k].name +
                                  "\" is not in the prediction table (--skip-unknown leaves it out)");
            std::fprintf(stderr, "%s: warning: constituent \"%s\" is not in the prediction table and is left out\n",
                         where.c_str(), db[k].name.c_str());
            keep[k] = false;
            continue;
        }
        // A known name with the wrong frequency is refused even with --skip-unknown, which excuses
        // only names the table lacks.
        if (!predict::turns_at_its_speed(*c, db[k].freq)) {
            char text[320];
            // snprintf cuts the message at the buffer's size, so a very long name shortens the
            // text and cannot overrun it.
            std::snprintf(text, sizeof text,
                          "%s: constituent \"%s\" has the frequency %.10E rad/s, but %s turns at %.10E rad/s "
                          "(%.7f degrees per hour): it is not what its name says",
                          where.c_str(), db[k].name.c_str(), db[k].freq, c->name.c_str(),
                          predict::speed_radians_per_second(*c), predict::speed_degrees_per_hour(*c));
            throw FileFailure(text);
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace tides::predict_tool
