// The value table and the stems; the table's order is the order of the columns of every
// constituent in the CSV and of the values of a constituent in the NetCDF file.
#include "tidy/column_names.h"

#include <algorithm>

namespace tides {

// The writers rely on this order by index: rows 0 to 5 are the amplitude and phase pairs of three
// quantities, rows 6 to 9 the members of CurrentEllipse. Moving a row means changing
// append_csv_rows and NetcdfFile::append with it.
const std::array<TidyValue, tidy_value_count> tidy_values = {{
    {"elevation_amplitude", "m", "m", "elevation amplitude"},
    {"elevation_phase", "deg", "degree", "elevation phase lag"},
    {"east_velocity_amplitude", "m_per_s", "m s-1", "east velocity amplitude"},
    {"east_velocity_phase", "deg", "degree", "east velocity phase lag"},
    {"north_velocity_amplitude", "m_per_s", "m s-1", "north velocity amplitude"},
    {"north_velocity_phase", "deg", "degree", "north velocity phase lag"},
    {"ellipse_semi_major", "m_per_s", "m s-1", "current ellipse semi-major axis"},
    {"ellipse_semi_minor", "m_per_s", "m s-1",
     "current ellipse semi-minor axis, positive when the current turns anticlockwise"},
    {"ellipse_inclination", "deg", "degree", "current ellipse inclination, anticlockwise from east"},
    {"ellipse_phase", "deg", "degree", "current ellipse phase lag of the largest current"},
}};

// The result points into the caller's characters, so they must outlive it; a name of blanks alone
// gives an empty view.
std::string_view trimmed_name(std::string_view name) {
    const std::size_t first = name.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    // For "  M2 " first is 2 and the last non-blank is at 3, so the length is 3 - 2 + 1 = 2.
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> constituent_stems(const ConstituentTable& constituents) {
    std::vector<std::string> stems;
    for (std::int32_t k = 1; k <= constituents.nhc; ++k) {
        std::string stem(trimmed_name(constituents.name[static_cast<std::size_t>(k)]));
        for (char& c : stem) {
            const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
            if (!kept) c = '_';
        }
        if (stem.empty()) stem = "C" + std::to_string(k);
        // Compared after the replacement, since different names can meet there: "M+2" and "M-2"
        // both become "M_2", and the second, as constituent 5, "M_2_5".
        if (std::find(stems.begin(), stems.end(), stem) != stems.end()) stem += "_" + std::to_string(k);
        stems.push_back(std::move(stem));
    }
    return stems;
}

}  // namespace tides
