// A chart datum's level per position read back from a datums.csv (datums_columns.h), so that
// tides_predict --datums gives predictions above it without scanning the epoch again. The file
// must have the header tides_datums writes; its rows are matched to the positions predicted by
// number, and each must stand at the coordinates the prediction has for that number (the same
// text), so that a table of another run or of other positions is refused rather than used. A
// level left blank (a position beyond the distance limit) reads as NaN.
#pragma once

#include <string>
#include <vector>

#include "datum_table/datums_columns.h"

namespace tides {

struct DatumLevelRow {
    long position = 0;
    std::string lon, lat;
    double level = 0;  // NaN for a blank field
    long line = 0;
};

struct DatumLevels {
    std::string path;
    std::vector<DatumLevelRow> rows;  // ascending positions

    // The level of position `number` at lon, lat; a FileFailure when the file has no row for it
    // or has it elsewhere.
    double level_of(long number, const std::string& lon, const std::string& lat) const;
};

// Reads the column of `datum` (LAT_m, MLLW_m) of every row of `path`; refuses, with the file,
// the line and what was expected, a header that is not datums.csv's, a row without its fields,
// a number that does not read, positions out of ascending order.
DatumLevels read_datum_levels(const std::string& path, ChartDatum datum);

}  // namespace tides
