// The CSV output's text: a header line, then one line per position with its number, longitude
// and latitude, outside flag (0/1), proximity index, element and distance from the mesh in km
// (as a float), and the ten values of every
// constituent (tidy_values). Every real is the shortest text that reads back to the same 32-bit
// float (std::to_chars), so the file holds the run's floats exactly; a position whose values
// are missing (values_missing) has those fields empty. Lines end in "\n".
#pragma once

#include <string>
#include <vector>

#include "tidy/position_facts.h"

namespace tides {

void append_csv_header(std::string& out, const std::vector<std::string>& stems);

// The lines of the batch's positions at offsets begin .. end - 1, in order.
void append_csv_rows(std::string& out, const TidyBatch& batch, std::size_t begin, std::size_t end, float max_index,
                     double max_distance_km);
inline void append_csv_rows(std::string& out, const TidyBatch& batch, float max_index, double max_distance_km) {
    append_csv_rows(out, batch, 0, batch.facts.size(), max_index, max_distance_km);
}

}  // namespace tides
