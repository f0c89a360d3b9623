// Free-form reads over records in memory. The input's first byte gives the length of a small
// program (1 to 8 bytes, each one read: integers, reals, both in turn, or a read of no values,
// and how many), the rest is the text; the program runs over and over until the text is used up
// or a read fails. Every failure must be one clean diagnostic line naming a line of the text.
// Where a read begins on a blank-separated record (blank_tokens.h: its values separated by blanks and tabs
// and each parsed by itself), the fast path of the tables must agree with the reader: the read
// takes exactly that record and the very same values. The fast path is taken as the database
// reader takes it, a word at a time (blank_words.h), with loads allowed up to the end of the text.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "records/free_form_reader.h"
#include "failures/file_failure.h"
#include "parse/number_parse.h"
#include "parse/blank_words.h"
#include "records/record_input.h"

namespace {

struct Value {
    bool real;
    std::int32_t integer = 0;
    float number = 0.0f;
};

// The values the fast path gives for `record`, or false where it gives up.
bool blank_separated_values(std::string_view record, const char* readable_end, const std::vector<bool>& kinds,
                            std::vector<Value>& values) {
    values.assign(kinds.size(), Value{});
    return tides::take_blank_tokens(record, kinds.size(), readable_end, [&](std::size_t k, std::string_view token) {
        Value& v = values[k];
        v.real = kinds[k];
        return v.real ? tides::read_blank_real(token, readable_end, v.number)
                      : tides::read_blank_integer(token, readable_end, v.integer);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t program_length = data[0] % 8 + 1;
    if (size < 1 + program_length) return 0;
    const std::uint8_t* program = data + 1;
    const std::string_view text(reinterpret_cast<const char*>(data + 1 + program_length), size - 1 - program_length);
    const std::int64_t lines = tides_fuzz::line_count(text);

    tides::RecordInput in("fuzz.txt", text, 0);
    std::vector<bool> kinds;
    std::vector<Value> expected, got;
    for (int r = 0; r < 4096; ++r) {
        const std::uint8_t op = program[static_cast<std::size_t>(r) % program_length];
        const int kind = op & 3;
        const int count = kind == 3 ? 0 : (op >> 2) % 8 + 1;
        kinds.clear();
        for (int k = 0; k < count; ++k) kinds.push_back(kind == 1 || (kind == 2 && k % 2 == 1));

        std::string_view next;
        const bool more = in.peek(1, next) == 1;
        if (!more) break;
        std::string_view record = next;
        if (!record.empty() && record.back() == '\n') record.remove_suffix(1);
        if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
        const bool blank_separated =
            count > 0 && blank_separated_values(record, text.data() + text.size(), kinds, expected);
        const std::int64_t line_before = in.line();

        got.clear();
        try {
            tides::FreeFormRead read(in);
            for (bool real : kinds) {
                Value v{real};
                if (real) {
                    v.number = read.real("a real");
                } else {
                    v.integer = read.integer("an integer");
                }
                got.push_back(v);
            }
            read.finish("a record");
        } catch (const tides::FileFailure& failure) {
            tides_fuzz::check_diagnostic(failure.what(), "fuzz.txt", lines);
            tides_fuzz::check(!blank_separated,
                              "a read failed on a blank-separated record: " + std::string(failure.what()));
            break;
        }
        tides_fuzz::check(in.line() > line_before && in.line() <= lines,
                          "a read moved to line " + std::to_string(in.line()));
        if (blank_separated) {
            tides_fuzz::check(in.line() == line_before + 1, "a read took more than its blank-separated record");
            for (std::size_t k = 0; k < got.size(); ++k) {
                const bool same = got[k].real ? tides_fuzz::same_float(got[k].number, expected[k].number)
                                              : got[k].integer == expected[k].integer;
                tides_fuzz::check(same, "value " + std::to_string(k + 1) +
                                            " of a blank-separated record differs: " + std::string(record));
            }
        }
    }
    return 0;
}
