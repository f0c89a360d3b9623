// Fixed-column layouts: a layout is a list of items (texts, blank skips, record breaks and the
// value fields Aw, Iw, Fw.d, Ew.d), built by concatenating the small builders below, e.g.
//   blanks(5) + real_fixed(11, 6) + text(" E LONGITUDE , ") + real_fixed(11, 6)
// Writing a layout appends its records, each ended by '\n', to a string; reading one consumes
// records of a RecordInput and gives one value per field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "records/record_input.h"

namespace tides {

struct FormatItem {
    enum class Kind { text, blanks, record_break, text_field, integer_field, fixed_field, exponent_field };
    Kind kind;
    int width = 0;     // columns of a field, or of a blank skip
    int decimals = 0;  // d of Fw.d and Ew.d
    std::string text;  // the characters of a text item
};

struct FixedFormat {
    std::vector<FormatItem> items;
};

// Where a field lies in a record: columns first .. last, counted from 1.
struct Columns {
    std::size_t first, last;
    constexpr std::size_t width() const { return last - first + 1; }
    // The field's text in `record`, which must hold the columns.
    constexpr std::string_view in(std::string_view record) const { return record.substr(first - 1, width()); }
};

FixedFormat operator+(FixedFormat left, const FixedFormat& right);

namespace layout {
FixedFormat text(std::string_view characters);
FixedFormat blanks(int count);                            // nX
FixedFormat record_break();                               // /
FixedFormat text_field(int width);                        // Aw
FixedFormat integer_field(int width);                     // Iw
FixedFormat real_fixed(int width, int decimals);          // Fw.d
FixedFormat real_exponent(int width, int digits);         // Ew.d
FixedFormat repeat(int count, const FixedFormat& group);  // k(...)
}  // namespace layout

using FieldValue = std::variant<std::int32_t, float, std::string_view>;

// Appends the records of one write. Writing stops at the first value field left without a
// value, or at the end of the layout; a blank skip that ends a record writes nothing.
void write_layout(std::string& out, const FixedFormat& format, std::span<const FieldValue> values);

using ReadValue = std::variant<float, std::string>;

// Consumes the records of one read (one more than the layout has record breaks) and fills
// `values` with one value per field. A record shorter than the layout reads as if padded with
// blanks. `what` names the record in diagnostics ("the constituent line of constituent 2").
void read_layout(RecordInput& in, const FixedFormat& format, std::string_view what, std::vector<ReadValue>& values);

}  // namespace tides
