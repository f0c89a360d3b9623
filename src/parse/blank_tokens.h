// The fast form of a free-form read, for the common record whose values are separated by blanks
// and tabs alone (a blank-separated record). Within such a record a free-form read takes exactly
// the runs of characters between blanks and tabs as its values, so a caller that takes the
// tokens here, parses each with the free-form number parsers and gives up at anything else (a
// comma, a repeat count, a token that does not parse, a record with too few values) gets the
// very values a free-form read would; where it gives up, the free-form reader decides.
#pragma once

#include <cstddef>
#include <string_view>

namespace tides {

// The next run of characters other than blanks and tabs at or after `pos`; false at the end.
inline bool next_blank_token(std::string_view record, std::size_t& pos, std::string_view& token) {
    const std::size_t size = record.size();
    while (pos < size && (record[pos] == ' ' || record[pos] == '\t')) ++pos;
    if (pos == size) return false;
    const std::size_t start = pos;
    while (pos < size && record[pos] != ' ' && record[pos] != '\t') ++pos;
    token = record.substr(start, pos - start);
    return true;
}

}  // namespace tides
