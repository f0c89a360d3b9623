/*
 * Builds one CSV line at the end of the caller's string, the position's fields first and then its
 * levels in the order of datum_columns.
 */
#include "datums_tool/datums_rows.h"

#include <cmath>

#include "datum_table/datums_columns.h"
#include "predict_tool/series_text.h"

namespace tides::datums_tool {

void append_datums_row(std::string& out, const predict_tool::PositionTable& table, std::size_t i,
                       const predict::Datums& datums, bool blank) {
    predict_tool::append_integer(out, table.numbers[i]);
    out += ',';
    out += table.lon[i];
    out += ',';
    out += table.lat[i];
    out += table.outside[i] ? ",1," : ",0,";
    predict_tool::append_distance(out, table.distance_km[i]);
    for (const DatumColumn& column : datum_columns) {
        out += ',';
        const double level = datums.*column.level;
        // The comma is already out, so a level left empty does not shift the columns after it.
        if (!blank && std::isfinite(level)) predict_tool::append_value(out, level);
    }
    out += '\n';
}

}  // namespace tides::datums_tool
