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

// The records of a piece of text cut at line ends, split as RecordInput splits them: at each
// line end, a carriage return before it dropped, and a last record without a line end.
class RecordSplitter {
public:
    explicit RecordSplitter(std::string_view text) : text_(text) {}
    bool next(std::string_view& record) {
        if (pos_ >= text_.size()) return false;
        std::size_t end = text_.find('\n', pos_);
        std::size_t next = end == std::string_view::npos ? text_.size() : end + 1;
        if (end == std::string_view::npos) end = text_.size();
        std::size_t length = end - pos_;
        if (length > 0 && text_[pos_ + length - 1] == '\r') --length;
        record = text_.substr(pos_, length);
        pos_ = next;
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace tides
