// The columns of datums.csv, the table tides_datums writes and tides_predict --datums reads: the
// position's number, coordinates, outside flag and distance from the mesh, then the levels of
// predict/datums.h in metres, each with the member of Datums it holds, in the order written.
// The chart datums that predictions can be given on (--datum) are levels of this table.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "predict/datums.h"

namespace tides {

struct DatumColumn {
    std::string_view name;  // the level, e.g. "MLLW"; the column is name + "_m"
    double predict::Datums::*level;
    std::string_view long_name;  // for the NetCDF variable
};

inline constexpr std::array<DatumColumn, 14> datum_columns = {{
    {"HAT", &predict::Datums::HAT, "highest astronomical tide"},
    {"MHHW", &predict::Datums::MHHW, "mean higher high water"},
    {"MHW", &predict::Datums::MHW, "mean high water"},
    {"MTL", &predict::Datums::MTL, "mean tide level"},
    {"DTL", &predict::Datums::DTL, "diurnal tide level"},
    {"MLW", &predict::Datums::MLW, "mean low water"},
    {"MLLW", &predict::Datums::MLLW, "mean lower low water"},
    {"LAT", &predict::Datums::LAT, "lowest astronomical tide"},
    {"GT", &predict::Datums::GT, "great diurnal range"},
    {"MN", &predict::Datums::MN, "mean range of tide"},
    {"DHQ", &predict::Datums::DHQ, "mean diurnal high water inequality"},
    {"DLQ", &predict::Datums::DLQ, "mean diurnal low water inequality"},
    {"MHWS", &predict::Datums::MHWS, "mean high water springs"},
    {"MLWS", &predict::Datums::MLWS, "mean low water springs"},
}};

inline constexpr std::string_view datums_header =
    "position,longitude,latitude,outside,distance_km,HAT_m,MHHW_m,MHW_m,MTL_m,DTL_m,MLW_m,MLLW_m,LAT_m,GT_m,MN_m,"
    "DHQ_m,DLQ_m,MHWS_m,MLWS_m\n";
// The fields before the levels.
inline constexpr std::size_t datum_position_fields = 5;

// A level that predictions may be given above (--datum): LAT, MLLW or MSL, which is 0.
enum class ChartDatum { LAT, MLLW, MSL };

inline std::optional<ChartDatum> parse_chart_datum(std::string_view text) {
    if (text == "LAT") return ChartDatum::LAT;
    if (text == "MLLW") return ChartDatum::MLLW;
    if (text == "MSL") return ChartDatum::MSL;
    return std::nullopt;
}

inline std::string_view chart_datum_name(ChartDatum datum) {
    return datum == ChartDatum::LAT ? "LAT" : datum == ChartDatum::MLLW ? "MLLW" : "MSL";
}

// The level of a chart datum in a position's datums.
inline double chart_datum_level(const predict::Datums& d, ChartDatum datum) {
    return datum == ChartDatum::LAT ? d.LAT : datum == ChartDatum::MLLW ? d.MLLW : 0.0;
}

}  // namespace tides
