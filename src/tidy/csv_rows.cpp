// Reals through std::to_chars in its shortest form; a non-finite value comes out as "inf",
// "-inf" or "nan", which spreadsheet and data-frame readers take as such.
#include "tidy/csv_rows.h"

#include <charconv>

#include "tidy/column_names.h"

namespace tides {

namespace {

// Longest shortest form of a float ("-1.1754944e-38") and of an int32, with the comma.
constexpr std::size_t real_room = 16;

// The comma goes in front of the value, so a line's first field, the position number, is written
// without this function. The caller must already have made room at `at`; the return value is where
// the next field starts.
char* put_real(char* at, float value) {
    *at++ = ',';
    return std::to_chars(at, at + real_room, value).ptr;
}

}  // namespace

void append_csv_header(std::string& out, const std::vector<std::string>& stems) {
    out += "position,longitude,latitude,outside,proximity_index,element,distance_km";
    for (const std::string& stem : stems) {
        // The order of tidy_values fixes the column order here, and append_csv_rows must write its
        // ten values in the same order.
        for (const TidyValue& value : tidy_values) {
            out += ',';
            out += stem;
            out += '_';
            out += value.name;
            out += '_';
            out += value.unit;
        }
    }
    out += '\n';
}

void append_csv_rows(std::string& out, const TidyBatch& batch, std::size_t begin, std::size_t end, float max_index,
                     double max_distance_km) {
    const std::size_t nhc = static_cast<std::size_t>(batch.nhc);
    // Seven position fields plus ten per constituent, each with its comma, and the line end: nhc =
    // 2 gives (7 + 20) * 16 + 1 = 433 bytes.
    const std::size_t line_room = (7 + nhc * tidy_value_count) * real_room + 1;
    const std::size_t start = out.size();
    out.resize(start + line_room * (end - begin));  // room for the longest lines, cut below
    // Taken after the resize, which may move the text; nothing in the loop may resize `out`.
    char* at = out.data() + start;
    for (std::size_t j = begin; j < end; ++j) {
        const PositionFacts& facts = batch.facts[j];
        // j counts from the batch's start, not from `begin`: first = 101 and j = 3 give 104.
        at = std::to_chars(at, at + real_room, static_cast<std::int64_t>(batch.first) + static_cast<std::int64_t>(j))
                 .ptr;
        at = put_real(at, facts.xout);
        at = put_real(at, facts.yout);
        *at++ = ',';
        *at++ = facts.outside ? '1' : '0';
        at = put_real(at, facts.aemin);
        *at++ = ',';
        at = std::to_chars(at, at + real_room, facts.element).ptr;
        at = put_real(at, facts.distance_km);
        const bool missing = values_missing(facts, max_index, max_distance_km);
        for (std::size_t k = 0; k < nhc; ++k) {
            if (missing) {
                // Commas alone keep the column count equal to the header's.
                for (std::size_t v = 0; v < tidy_value_count; ++v) *at++ = ',';
                continue;
            }
            // Constituents of one position lie together: j = 3, nhc = 2, k = 1 reads entry 7.
            const Harmonic& h = batch.harmonics[j * nhc + k];
            for (const AmplitudePhase& q : h.quantities) {
                at = put_real(at, q.amp);
                at = put_real(at, q.pha);
            }
            const CurrentEllipse& e = batch.ellipses[j * nhc + k];
            at = put_real(at, e.semi_major);
            at = put_real(at, e.semi_minor);
            at = put_real(at, e.inclination);
            at = put_real(at, e.phase);
        }
        *at++ = '\n';
    }
    // Measured from the start of `out`, so text already there stays and only unused room goes.
    out.resize(static_cast<std::size_t>(at - out.data()));
}

}  // namespace tides
