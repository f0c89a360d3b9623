// Pieces of the tool's outputs written out by hand, for end-to-end tests to build whole expected
// files from: the results header, the console's progress and closing lines, the position block,
// the warning block and the element report, with their values given as their fields show them.
#pragma once

#include <string>

namespace tides_test {

inline const std::string results_header =
    "\n"
    "\n"
    "        Constituent             Elevation                East Velocity            North Velocity\n"
    "           Name/              Amplitude     Phase      Amplitude     Phase      Amplitude     Phase\n"
    "     Lon          Lat            (m)        (deg)         (m/s)      (deg)         (m/s)      (deg)\n"
    "\n";

inline const std::string nodes_progress = " READING NODAL COORDINATES......\n  \n";
inline const std::string elements_progress = " READING ELEMENT TABLE......\n  \n";
inline const std::string computing_progress = " COMPUTING LOCATION AND INTERPOLATING......\n  \n";
inline const std::string mesh_progress = nodes_progress + elements_progress + computing_progress;

inline const std::string closing_lines =
    "  \n"
    "**** RESULTS HAVE BEEN STORED IN FILE: TIDES.OUT ****\n";

// Longitude and latitude as their 11-column fields show them.
inline std::string position_block(const std::string& x, const std::string& y) {
    return "\n\n OUTPUT WILL BE GENERATED FOR THE POSITION: \n     " + x + " E LONGITUDE , " + y + " N LATITUDE\n\n\n";
}

// The index as its 15-column field shows it.
inline std::string warning_block(const std::string& index) {
    return "\n\n\n WARNING -  SPECIFIED LOCATION DOES NOT LIE WITHIN ANY ELEMENT IN THE DOMAIN.\n"
           " CHECK THE LONGITUDE AND LATITUDE FOR THIS LOCATION PROGRAM WILL ESTIMATE NEAREST ELEMENT\n"
           " THE PROXIMITY INDEX FOR THIS LOCATION EQUALS " +
           index + "\n";
}

// The element in its 8-column field, the nodes in three.
inline std::string element_report(const std::string& element, const std::string& nodes) {
    return " SPECIFIED LOCATION WAS FOUND IN ELEMENT " + element + "\n      WHICH IS MADE UP OF NODES " + nodes +
           "\n\n\n";
}

// The heading of the table of one constituent, its name padded to 10 characters.
inline std::string constituent_heading(const std::string& name) {
    std::string padded = name;
    padded.resize(10, ' ');
    return "\n\n " + padded + "\n\n";
}

}  // namespace tides_test
