// Free-form reading: one FreeFormRead is one read. It begins with the next record of its
// RecordInput, takes values separated by blanks, tabs, commas or record ends (going on to
// further records as needed, passing over blank ones), and when it is dropped the rest of the
// record that held its last value is discarded, since the next read begins with a new record.
// Repeat counts ("3*0.5") are accepted. A null value between two commas, a number without a
// digit, a slash or a quoted string is an input failure that names file, line and the value
// expected; `what` is called only then, to name that value.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "parse/number_parse.h"
#include "records/record_input.h"

namespace tides {

class FreeFormRead {
public:
    explicit FreeFormRead(RecordInput& in) : in_(in) {}

    template <std::invocable Describe>
    std::int32_t integer(Describe&& what) {
        std::string_view token = next_token("an integer", what);
        std::int32_t value = 0;
        ParseStatus status = parse_free_integer(token, value);
        if (status != ParseStatus::ok) fail_value("an integer", what(), token, status);
        return value;
    }

    template <std::invocable Describe>
    float real(Describe&& what) {
        std::string_view token = next_token("a real number", what);
        float value = 0.0f;
        ParseStatus status = parse_free_real(token, value);
        if (status != ParseStatus::ok) fail_value("a real number", what(), token, status);
        return value;
    }

    std::int32_t integer(std::string_view what) {
        return integer([what] { return std::string(what); });
    }
    float real(std::string_view what) {
        return real([what] { return std::string(what); });
    }

    // A read of no values still consumes one record, whatever it holds; `what` names that
    // record should the file end first. Does nothing after a read of values.
    template <std::invocable Describe>
    void finish(Describe&& what) {
        if (!have_record_) take_empty_record(what());
    }
    void finish(std::string_view what) {
        if (!have_record_) take_empty_record(std::string(what));
    }

private:
    enum class Scan { value, end_of_file, null_value };

    template <std::invocable Describe>
    std::string_view next_token(std::string_view kind, Describe& what) {
        std::string_view token;
        Scan scan = scan_token(token);
        if (scan != Scan::value) fail_scan(kind, what(), scan);
        return token;
    }

    Scan scan_token(std::string_view& token);
    void take_empty_record(const std::string& what);
    [[noreturn]] void fail_scan(std::string_view kind, const std::string& what, Scan scan);
    [[noreturn]] void fail_value(std::string_view kind, const std::string& what, std::string_view token,
                                 ParseStatus status);

    RecordInput& in_;
    std::string_view record_;
    std::size_t pos_ = 0;
    bool have_record_ = false;
    bool value_since_comma_ = false;  // false at the start: a leading comma is a null value
    std::int64_t repeats_left_ = 0;
    std::string_view repeated_;
};

}  // namespace tides
