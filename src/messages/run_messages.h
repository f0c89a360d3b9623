// Every text the run writes to the console and to tides.dia, in one place: the position block
// echoed for each position, the warning block of a position outside the mesh, the element
// report, the two lines of the node error, the progress lines and the closing lines. Each
// appends its records, every one ended by '\n', to a string that the caller hands to its
// outputs; nothing here knows which output that is. Built on the fixed-column layouts
// (records/fixed_format.h) and the free-form console lines (console_line.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tides {

// The six records of the position block of one position (tides.dia).
void append_position_block(std::string& out, float xout, float yout);

// The beginnings of the records that tell, in tides.dia, of each position, of its element and
// of a position outside the mesh; tides_predict's reader of tides.dia and the test of
// tools/run_files.py take them from here.
inline constexpr std::string_view position_block_mark = " OUTPUT WILL BE GENERATED FOR THE POSITION: ";
inline constexpr std::string_view element_report_mark = " SPECIFIED LOCATION WAS FOUND IN ELEMENT";
inline constexpr std::string_view element_nodes_mark = "      WHICH IS MADE UP OF NODES ";  // the record after it
inline constexpr std::string_view outside_warning_mark = " WARNING -  SPECIFIED LOCATION DOES NOT LIE";
inline constexpr std::string_view outside_warning_rest = " WITHIN ANY ELEMENT IN THE DOMAIN.";

// The six records of the warning block for a proximity index aemin.
void append_warning_block(std::string& out, float aemin);

// The four records of the element report: element nne, its nodes nn in ascending order.
void append_element_report(std::string& out, std::int32_t nne, const std::int32_t (&nn)[3]);

// The two console lines of a block that carries node `found` where node `sought` was expected.
void append_node_error(std::string& out, std::int32_t sought, std::int32_t found);

// A progress line and the blank line after it.
inline constexpr std::string_view reading_nodes_progress = "READING NODAL COORDINATES......";
inline constexpr std::string_view reading_elements_progress = "READING ELEMENT TABLE......";
inline constexpr std::string_view computing_progress = "COMPUTING LOCATION AND INTERPOLATING......";
void append_progress(std::string& out, std::string_view line);

// The blank line and the closing line of a normal end.
void append_closing_lines(std::string& out);

// What a tool says, after its name, when memory runs out.
inline constexpr std::string_view out_of_memory = "out of memory";

// The shortest text that reads back as `value` ("1e+30", "0.5").
std::string shortest(float value);

// "position i (longitude x, latitude y) lies so far from the mesh that no element's proximity
// index can be computed for it": a position the locator cannot serve, by its number in the
// list.
std::string far_from_mesh(std::int64_t i, float x, float y);

}  // namespace tides
