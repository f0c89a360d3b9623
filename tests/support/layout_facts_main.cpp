// Prints the layouts of tides.out and the marks of tides.dia as the tool defines them, one
// "name value" line each (columns from 1, inclusive; texts quoted as Python reads them), for
// the test that holds tools/run_files.py's copies to them.
#include <cstdio>
#include <string>
#include <string_view>

#include "messages/run_messages.h"
#include "results/results_layout.h"

namespace {

void columns(const char* name, tides::Columns c) { std::printf("%s %zu %zu\n", name, c.first, c.last); }
void text(const char* name, std::string_view t) {
    std::printf("%s %.*s\n", name, static_cast<int>(t.size()), t.data());
}

}  // namespace

int main() {
    std::printf("data_line_bytes %zu\n", tides::data_line_bytes);
    std::printf("header_records %zu\n", tides::results_header_records);
    text("header_mark", tides::results_header_mark);
    columns("heading_name", tides::heading_name_columns);
    columns("longitude", tides::longitude_columns);
    columns("latitude", tides::latitude_columns);
    for (std::size_t q = 0; q < tides::quantity_count; ++q) {
        columns("amplitude", tides::amplitude_columns(q));
        columns("phase", tides::phase_columns(q));
    }
    text("position_block", tides::position_block_mark);
    text("element_report", tides::element_report_mark);
    text("outside_warning", std::string(tides::outside_warning_mark) + std::string(tides::outside_warning_rest));
    return 0;
}
