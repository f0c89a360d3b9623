// Fixed-column reads over records in memory, against a model of the column rules written here:
// the input's first byte gives the length of a layout program (blank skips, text fields,
// fixed-point and exponent fields of any width and decimals, record breaks), the rest is the
// text, read with that layout again and again. The model cuts each record into the columns of
// every item (a short record read as if padded with blanks) and converts numeric fields with the
// exact reference; the tool must give the same values, or fail at the same field or record with
// the same diagnostic, and a failure must be one clean line.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "records/fixed_format.h"
#include "failures/file_failure.h"
#include "records/record_input.h"

namespace {

using tides::FormatItem;

// Runs a model and the tool side by side over the same records and stops at the first difference.
// layout_program spends the leading bytes on the layout and reports where they end; the rest is
// split by records_of for the model and handed whole to RecordInput for the tool. For each read,
// model_read first works out an Outcome and advances the record index, then tides::read_layout
// runs and its values, line or exception are held against that Outcome. A read that fails as
// predicted ends the input.
struct Program {
    tides::FixedFormat layout;
    std::size_t used = 0;  // bytes of the input the program took
};

// Each item takes one byte: b % 5 picks the kind and b / 5 the size, with a second byte for the
// decimals of a numeric field. Bytes 37 and 18 give kind 2, a fixed-point field of width 7 % 24 +
// 1 = 8 with 18 % 16 = 2 decimals. data[0] is read unchecked, so size must be at least 1.
Program layout_program(const std::uint8_t* data, std::size_t size) {
    Program program;
    const std::size_t items = data[0] % 12 + 1;
    std::size_t at = 1;
    // Input that runs out gives a shorter layout. The index moves only after a test against size,
    // so used never passes size and the caller's size - program.used cannot wrap around.
    for (std::size_t k = 0; k < items && at < size; ++k) {
        const std::uint8_t b = data[at++];
        const int param = b / 5;
        switch (b % 5) {
            case 0: program.layout = program.layout + tides::layout::blanks(param % 10); break;
            case 1: program.layout = program.layout + tides::layout::text_field(param % 30 + 1); break;
            case 2:
            case 3: {
                const int width = param % 24 + 1;
                const int decimals = at < size ? data[at++] % 16 : 0;
                program.layout = program.layout + (b % 5 == 2 ? tides::layout::real_fixed(width, decimals)
                                                              : tides::layout::real_exponent(width, decimals));
                break;
            }
            case 4: program.layout = program.layout + tides::layout::record_break(); break;
        }
    }
    program.used = at;
    return program;
}

// The views point into text, which must outlive them. One carriage return before the line end is
// dropped, so "a\r\nb" gives "a" and "b". An empty line counts as a record but a final line end
// starts no new one, which keeps record numbers equal to line numbers.
std::vector<std::string_view> records_of(std::string_view text) {
    std::vector<std::string_view> records;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        std::string_view record = text.substr(pos, end - pos);
        if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
        records.push_back(record);
        pos = next;
    }
    return records;
}

std::string columns(std::string_view record, std::size_t start, int width) {
    std::string field(static_cast<std::size_t>(width), ' ');
    // substr throws when start lies past the end of the record, as it can after wide blanks or
    // fields; such a field stays all blank. "abc" from start 1 with width 4 gives "bc" and two
    // blanks.
    if (start < record.size()) {
        const std::string_view present = record.substr(start, static_cast<std::size_t>(width));
        field.replace(0, present.size(), present);
    }
    return field;
}

// What one read must give: its values, or the beginning and end of its diagnostic.
struct Outcome {
    std::vector<tides::ReadValue> values;
    bool fails = false;
    std::string begins;
    std::string ends;
};

// next counts the records taken so far: it is the index of the record to take and, after taking
// it, that record's one-based line number. Values gathered before a failure stay in the outcome
// but are not compared.
Outcome model_read(const tides::FixedFormat& layout, const std::vector<std::string_view>& records, std::size_t& next) {
    Outcome outcome;
    auto end_of_file = [&] {
        outcome.fails = true;
        outcome.begins = "fuzz.txt:" + std::to_string(next + 1) + ": expected the record, found the end of the file";
        return outcome;
    };
    if (next >= records.size()) return end_of_file();
    std::string_view record = records[next++];
    std::size_t column = 0;
    for (const FormatItem& item : layout.items) {
        switch (item.kind) {
            case FormatItem::Kind::blanks: column += static_cast<std::size_t>(item.width); break;
            case FormatItem::Kind::record_break:
                if (next >= records.size()) return end_of_file();
                record = records[next++];
                column = 0;
                break;
            case FormatItem::Kind::text_field:
                outcome.values.emplace_back(columns(record, column, item.width));
                column += static_cast<std::size_t>(item.width);
                break;
            case FormatItem::Kind::fixed_field:
            case FormatItem::Kind::exponent_field: {
                float value = 0.0f;
                const tides_fuzz::Expect expect =
                    tides_fuzz::reference_fixed_field(columns(record, column, item.width), item.decimals, value);
                if (expect != tides_fuzz::Expect::ok) {
                    outcome.fails = true;
                    // column counts from 0 but the message from 1, both ends included: column 5
                    // and width 8 give columns 6-13.
                    outcome.begins = "fuzz.txt:" + std::to_string(next) + ": expected a real number in columns " +
                                     std::to_string(column + 1) + "-" + std::to_string(column + item.width) +
                                     " of the record, found \"";
                    outcome.ends =
                        expect == tides_fuzz::Expect::out_of_range ? "\" (beyond the range of a 32-bit real)" : "\"";
                    return outcome;
                }
                outcome.values.emplace_back(value);
                column += static_cast<std::size_t>(item.width);
                break;
            }
            default: break;
        }
    }
    return outcome;
}

bool same_values(const std::vector<tides::ReadValue>& a, const std::vector<tides::ReadValue>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        // The held types must match before std::get, which throws on the wrong one. Floats are
        // compared by their bits, so 0.0 and -0.0 differ.
        if (a[k].index() != b[k].index()) return false;
        if (a[k].index() == 0 ? !tides_fuzz::same_float(std::get<float>(a[k]), std::get<float>(b[k]))
                              : std::get<std::string>(a[k]) != std::get<std::string>(b[k])) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const Program program = layout_program(data, size);
    const std::string_view text(reinterpret_cast<const char*>(data + program.used), size - program.used);
    const std::vector<std::string_view> records = records_of(text);
    const std::int64_t lines = static_cast<std::int64_t>(records.size());

    tides::RecordInput in("fuzz.txt", text, 0);
    std::size_t next = 0;
    std::vector<tides::ReadValue> values;
    // Each read takes at least one record, so 1024 only caps the work on long texts. A read starts
    // only while a record is left, so the end of the file is met at a record break.
    for (int r = 0; r < 1024 && next < records.size(); ++r) {
        const Outcome expected = model_read(program.layout, records, next);
        try {
            tides::read_layout(in, program.layout, "the record", values);
        } catch (const tides::FileFailure& failure) {
            const std::string message = failure.what();
            tides_fuzz::check_diagnostic(message, "fuzz.txt", lines);
            tides_fuzz::check(expected.fails, "read " + std::to_string(r + 1) + " failed: " + message);
            tides_fuzz::check(message.starts_with(expected.begins) && message.ends_with(expected.ends),
                              "read " + std::to_string(r + 1) + " failed with \"" + message + "\", not \"" +
                                  expected.begins + "...\"");
            return 0;
        }
        tides_fuzz::check(!expected.fails, "read " + std::to_string(r + 1) + " did not fail: " + expected.begins);
        tides_fuzz::check(same_values(values, expected.values), "read " + std::to_string(r + 1) + " gave other values");
        // model_read has already moved next, so this catches a read that gave the right values but
        // took too many or too few records.
        tides_fuzz::check(in.line() == static_cast<std::int64_t>(next),
                          "read " + std::to_string(r + 1) + " ended on line " + std::to_string(in.line()));
    }
    return 0;
}
