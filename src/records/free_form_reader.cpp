// Token scanning of free-form reads. The record view stays valid while a read uses it, because
// the RecordInput is advanced only when the current record is used up.
#include "records/free_form_reader.h"

#include "failures/file_failure.h"

namespace tides {

namespace {
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

FreeFormRead::Scan FreeFormRead::scan_token(std::string_view& token) {
    if (repeats_left_ > 0) {
        --repeats_left_;
        token = repeated_;
        return Scan::value;
    }
    for (;;) {
        if (!have_record_ || pos_ >= record_.size()) {
            if (!in_.next(record_)) return Scan::end_of_file;
            have_record_ = true;
            pos_ = 0;
            continue;
        }
        char c = record_[pos_];
        if (is_blank(c)) {
            ++pos_;
        } else if (c == ',') {
            if (!value_since_comma_) return Scan::null_value;
            value_since_comma_ = false;
            ++pos_;
        } else {
            break;
        }
    }
    // r*c stands for r copies of c, r unsigned digits. The leading digits are noted on the way,
    // so only a token with a star right after them is looked at again.
    std::size_t start = pos_;
    while (pos_ < record_.size() && is_digit(record_[pos_])) ++pos_;
    std::size_t star = pos_;
    while (pos_ < record_.size() && !is_blank(record_[pos_]) && record_[pos_] != ',') ++pos_;
    token = record_.substr(start, pos_ - start);
    value_since_comma_ = true;

    if (star > start && star + 1 < pos_ && record_[star] == '*') {
        std::int32_t count = 0;
        if (parse_free_integer(record_.substr(start, star - start), count) == ParseStatus::ok && count > 0) {
            repeated_ = record_.substr(star + 1, pos_ - star - 1);
            repeats_left_ = count - 1;
            token = repeated_;
        }
    }
    return Scan::value;
}

void FreeFormRead::take_empty_record(const std::string& what) {
    if (!in_.next(record_)) fail_file(in_.name(), in_.line() + 1, "expected " + what + ", found the end of the file");
    have_record_ = true;
    pos_ = record_.size();
}

void FreeFormRead::fail_scan(std::string_view kind, const std::string& what, Scan scan) {
    std::string expected = "expected " + std::string(kind) + " (" + what + "), found ";
    if (scan == Scan::end_of_file) {
        fail_file(in_.name(), in_.line() + 1, expected + "the end of the file");
    }
    fail_file(in_.name(), in_.line(), expected + "an empty value between commas");
}

void FreeFormRead::fail_value(std::string_view kind, const std::string& what, std::string_view token,
                              ParseStatus status) {
    std::string message = "expected " + std::string(kind) + " (" + what + "), found " + quoted(token);
    if (status == ParseStatus::out_of_range) {
        message +=
            kind == "an integer" ? " (beyond the range of a 32-bit integer)" : " (beyond the range of a 32-bit real)";
    }
    fail_file(in_.name(), in_.line(), message);
}

}  // namespace tides
