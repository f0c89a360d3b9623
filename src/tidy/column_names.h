// Names of the tidy outputs' columns and variables: the quantities of a constituent with their
// units, and constituent names made fit for a column name (blanks trimmed, characters other than
// letters, digits and '_' made '_', an empty name "C<number>", a name that repeats an earlier
// one given "_<number>"), so that every column of a CSV header is unique.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "input/constituent_database.h"

namespace tides {

// The ten values of one constituent, in the order of their columns: amplitude and phase of the
// elevation, the east and the north velocity, then the current ellipse.
struct TidyValue {
    std::string_view name;       // "elevation_amplitude"
    std::string_view unit;       // in a CSV column name: "m", "m_per_s", "deg"
    std::string_view cf_unit;    // as a CF units attribute: "m", "m s-1", "degree"
    std::string_view long_name;  // "elevation amplitude"
};
inline constexpr std::size_t tidy_value_count = 10;
extern const std::array<TidyValue, tidy_value_count> tidy_values;

// The constituent's name without its leading and trailing blanks.
std::string_view trimmed_name(std::string_view name);

// Column stems of constituents 1 .. nhc.
std::vector<std::string> constituent_stems(const ConstituentTable& constituents);

}  // namespace tides
