// Writing and reading of fixed-column layouts over the field renderings and parsers. A write
// renders into the output string in place, without a string per value.
#include "records/fixed_format.h"

#include <cstring>
#include <stdexcept>

#include "render/field_render.h"
#include "failures/file_failure.h"
#include "parse/number_parse.h"

namespace tides {

// `left` is a copy of its argument, so a layout can be added to itself without the insert reading
// from the vector it is growing.
FixedFormat operator+(FixedFormat left, const FixedFormat& right) {
    left.items.insert(left.items.end(), right.items.begin(), right.items.end());
    return left;
}

namespace layout {

namespace {
FixedFormat one(FormatItem::Kind kind, int width = 0, int decimals = 0, std::string_view characters = {}) {
    return FixedFormat{{FormatItem{kind, width, decimals, std::string(characters)}}};
}
}  // namespace

FixedFormat text(std::string_view characters) { return one(FormatItem::Kind::text, 0, 0, characters); }
FixedFormat blanks(int count) { return one(FormatItem::Kind::blanks, count); }
FixedFormat record_break() { return one(FormatItem::Kind::record_break); }
FixedFormat text_field(int width) { return one(FormatItem::Kind::text_field, width); }
FixedFormat integer_field(int width) { return one(FormatItem::Kind::integer_field, width); }
FixedFormat real_fixed(int width, int decimals) { return one(FormatItem::Kind::fixed_field, width, decimals); }
FixedFormat real_exponent(int width, int digits) { return one(FormatItem::Kind::exponent_field, width, digits); }

// A count of zero or less gives an empty layout; repeat(3, blanks(1) + integer_field(5)) gives six
// items in order.
FixedFormat repeat(int count, const FixedFormat& group) {
    FixedFormat repeated;
    for (int k = 0; k < count; ++k) repeated = repeated + group;
    return repeated;
}

}  // namespace layout

namespace {

// These kinds take an entry of `values` in write_layout. A new kind that does so must be listed
// here too, or the write would index past the end once the values run out.
bool is_value_field(FormatItem::Kind kind) {
    return kind == FormatItem::Kind::text_field || kind == FormatItem::Kind::integer_field ||
           kind == FormatItem::Kind::fixed_field || kind == FormatItem::Kind::exponent_field;
}

// The variant must hold exactly T, since nothing is converted: an integer given to an Fw.d field
// throws instead of being rendered as a real.
template <class T>
const T& value_of(const FieldValue& value) {
    if (const T* held = std::get_if<T>(&value)) return *held;
    throw std::logic_error("layout field given a value of the wrong kind");
}

// Short blank skips are written as one store of eight blanks, which may reach past them.
constexpr std::size_t blank_store = 8;

// The characters a write can take at most: every item in full and the final '\n', and room
// for a blank store that reaches past the end.
std::size_t most_characters(const FixedFormat& format) {
    // For blanks(5) + real_fixed(11, 6) the bound is 1 + 8 + 5 + 11 = 25, of which 17 are written.
    // It must not fall short for any kind of item, since write_layout stores through a bare
    // pointer.
    std::size_t most = 1 + blank_store;
    for (const FormatItem& item : format.items) {
        if (item.kind == FormatItem::Kind::text) {
            most += item.text.size();
        } else if (item.kind == FormatItem::Kind::record_break) {
            most += 1;
        } else if (item.width > 0) {
            most += static_cast<std::size_t>(item.width);
        }
    }
    return most;
}

}  // namespace

// The string grows once by the most the write can take, the fields are rendered in place, and
// the string is cut back to what was written.
void write_layout(std::string& out, const FixedFormat& format, std::span<const FieldValue> values) {
    const std::size_t start = out.size();
    out.resize(start + most_characters(format));
    // Taken after the resize, which may move the characters; nothing may grow `out` again before
    // the final cut, or `base` and `at` would dangle.
    char* const base = out.data();
    char* at = base + start;
    try {
        std::size_t next_value = 0;
        std::size_t pending_blanks = 0;  // written only when a later character of the record follows
        // Eight blanks are stored even with none pending, but `at` moves only by the pending
        // count, so the next item overwrites the excess or the final resize cuts it off: with 5
        // pending, 3 stored blanks lie past `at`.
        auto flush_blanks = [&] {
            if (pending_blanks <= blank_store) {
                std::memcpy(at, "        ", blank_store);
            } else {
                std::memset(at, ' ', pending_blanks);
            }
            at += pending_blanks;
            pending_blanks = 0;
        };
        for (const FormatItem& item : format.items) {
            // Tested before the blanks are flushed, so blanks(5) + integer_field(4) without a
            // value gives an empty record. Texts that stand before this field are still written.
            if (is_value_field(item.kind) && next_value == values.size()) break;
            switch (item.kind) {
                case FormatItem::Kind::text:
                    flush_blanks();
                    std::memcpy(at, item.text.data(), item.text.size());
                    at += item.text.size();
                    break;
                case FormatItem::Kind::blanks:
                    if (item.width > 0) pending_blanks += static_cast<std::size_t>(item.width);
                    break;
                case FormatItem::Kind::record_break:
                    // Without this reset the skip would carry over and indent the next record.
                    pending_blanks = 0;
                    *at++ = '\n';
                    break;
                case FormatItem::Kind::text_field:
                    flush_blanks();
                    at = render_text(at, value_of<std::string_view>(values[next_value++]), item.width);
                    break;
                case FormatItem::Kind::integer_field:
                    flush_blanks();
                    at = render_integer(at, value_of<std::int32_t>(values[next_value++]), item.width);
                    break;
                case FormatItem::Kind::fixed_field:
                    flush_blanks();
                    at = render_fixed(at, value_of<float>(values[next_value++]), item.width, item.decimals);
                    break;
                case FormatItem::Kind::exponent_field:
                    flush_blanks();
                    at = render_exponent(at, value_of<float>(values[next_value++]), item.width, item.decimals);
                    break;
            }
        }
        *at++ = '\n';
    } catch (...) {
        // `at` moves past a field only when its renderer returns, so a throw from value_of keeps
        // the earlier items and the flushed blanks, but nothing of the failing field and no line
        // end.
        out.resize(static_cast<std::size_t>(at - base));  // what was written before stays
        throw;
    }
    out.resize(static_cast<std::size_t>(at - base));
}

void read_layout(RecordInput& in, const FixedFormat& format, std::string_view what, std::vector<ReadValue>& values) {
    values.clear();
    std::string_view record;
    auto next_record = [&] {
        if (!in.next(record)) {
            fail_file(in.name(), in.line() + 1, "expected " + std::string(what) + ", found the end of the file");
        }
    };
    next_record();
    std::size_t column = 0;  // 0-based column of the next item
    // Moves `column` on even where the record is too short, so later items keep their places.
    // Width 11 at column 5 of a 9-character record takes 4 characters and leaves 7 blanks behind
    // them.
    auto take = [&](int width) {
        std::size_t start = column;
        column += static_cast<std::size_t>(width);
        std::string field(static_cast<std::size_t>(width), ' ');
        if (start < record.size()) {
            std::string_view present = record.substr(start, static_cast<std::size_t>(width));
            field.replace(0, present.size(), present);
        }
        return field;
    };
    for (const FormatItem& item : format.items) {
        switch (item.kind) {
            case FormatItem::Kind::blanks: column += static_cast<std::size_t>(item.width); break;
            case FormatItem::Kind::record_break:
                next_record();
                column = 0;
                break;
            case FormatItem::Kind::text_field: values.emplace_back(take(item.width)); break;
            case FormatItem::Kind::fixed_field:
            case FormatItem::Kind::exponent_field: {
                // Noted before take moves on: column 5 and width 11 give 6-16, because the 0-based
                // column after a field equals the 1-based number of its last column.
                std::size_t first_column = column + 1;
                std::string field = take(item.width);
                float value = 0.0f;
                // An all-blank field, such as one past the end of a short record, parses as 0.
                // Without a point the last `decimals` digits are the fraction: 12345 with 2
                // decimals gives 123.45.
                ParseStatus status = parse_fixed_field(field, item.decimals, value);
                if (status != ParseStatus::ok) {
                    std::string message = "expected a real number in columns " + std::to_string(first_column) + "-" +
                                          std::to_string(column) + " of " + std::string(what) + ", found " +
                                          quoted(field);
                    if (status == ParseStatus::out_of_range) message += " (beyond the range of a 32-bit real)";
                    fail_file(in.name(), in.line(), message);
                }
                values.emplace_back(value);
                break;
            }
            // A layout with such an item is for writing. The throw comes when the item is reached,
            // after the first record has been consumed and earlier values stored.
            case FormatItem::Kind::text:
            case FormatItem::Kind::integer_field: throw std::logic_error("layout item that cannot be read");
        }
    }
}

}  // namespace tides
