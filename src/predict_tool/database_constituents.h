// The constituent lines of coastdata.tdb as tides_predict reads them (the layout:
// input/constituent_database.h): each one's name, frequency, nodal factor and equilibrium
// argument, every number the double std::from_chars gives. A header that does not have the
// layout is refused with one line naming the file, the line and the field expected.
#pragma once

#include <string>
#include <vector>

namespace tides::predict_tool {

struct DatabaseConstituent {
    std::string name;                       // blanks around it removed
    double freq = 0, nfact = 0, eqarg = 0;  // rad/s, factor, degrees
    long line = 0;
};

std::vector<DatabaseConstituent> read_database_header(const std::string& path);

}  // namespace tides::predict_tool
