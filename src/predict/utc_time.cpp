// ISO 8601 instants and durations, read and written. The day count is the usual civil-calendar
// arithmetic: years are shifted to start in March so that the leap day ends the year, and the
// 400-year era of 146097 days makes every division exact on integers.
#include "predict/utc_time.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tides::predict {

// Converts between text and seconds since 1970, with whole days and seconds of the day handled
// apart. The parsers are strict: a field of the wrong width, an impossible date or leftover
// characters give an empty result instead of a guess. parse_utc_time consumes the text from left
// to right, date, then time, then zone, and joins the parts through the day count here. Formatting
// goes the other way, rounding first and then splitting through civil_from_days, the inverse of
// this function. No state is kept between calls.
std::int64_t days_from_civil(std::int64_t year, int month, int day) {
    // January and February become months 10 and 11 of the year before, so 2024-02-29 is day 365,
    // the last, of shifted year 2023.
    year -= month <= 2;
    // Integer division truncates towards zero; taking 399 off a negative year makes it round down,
    // so year -1 falls in era -1 as year_of_era 399.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t year_of_era = year - era * 400;
    // With months counted from March as 0, (153 m + 2) / 5 is the number of days before month m:
    // 0, 31, 61, 92 and so on.
    const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // 719468 moves day 0 from 0000-03-01 to 1970-01-01: that date has era 4 and day_of_era 135080,
    // and 584388 + 135080 - 719468 = 0.
    return era * 146097 + day_of_era - 719468;
}

namespace {

void civil_from_days(std::int64_t days, std::int64_t& year, int& month, int& day) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t day_of_era = days - era * 146097;
    // The leap days are taken out before dividing by 365. The last term matters only on the era's
    // final day: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
    const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t mp = (5 * day_of_year + 2) / 153;
    day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February (mp 10 and 11) belong to the next civil year, undoing the shift in
    // days_from_civil.
    year = year_of_era + era * 400 + (month <= 2);
}

bool leap(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month indexes the table unchecked, so callers must have it within 1 to 12.
int days_in_month(std::int64_t year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : days[month - 1];
}

// Exactly `width` decimal digits at text[at...], as an integer.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t width) {
    // A field running past the end is a failed read, so callers may ask for any position without
    // checking the length first.
    if (at + width > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t k = at; k < at + width; ++k) {
        if (text[k] < '0' || text[k] > '9') return std::nullopt;
        value = value * 10 + (text[k] - '0');
    }
    return value;
}

// A zone designator: nothing or "Z" for UTC, or an offset from UTC ("+01:00", "-0530", "+09"),
// as the seconds to add to the local time to reach UTC.
std::optional<int> zone_to_utc(std::string_view zone) {
    if (zone.empty() || zone == "Z" || zone == "z") return 0;
    if (zone[0] != '+' && zone[0] != '-') return std::nullopt;
    // Local time east of UTC is ahead of it, so a '+' offset is subtracted: "+01:00" gives -3600.
    const int sign = zone[0] == '+' ? -1 : 1;
    zone.remove_prefix(1);
    const auto hours = digits(zone, 0, 2);
    // Stays 0 for the hours-only form such as "+09"; the other two lengths overwrite it.
    std::optional<int> minutes = 0;
    if (zone.size() == 5 && zone[2] == ':')
        minutes = digits(zone, 3, 2);
    else if (zone.size() == 4)
        minutes = digits(zone, 2, 2);
    else if (zone.size() != 2)
        return std::nullopt;
    if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    return sign * (*hours * 3600 + *minutes * 60);
}

}  // namespace

std::optional<double> parse_utc_time(std::string_view text) {
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 5, 2);
    const auto day = digits(text, 8, 2);
    // The order of the tests matters: once the day at 8 and 9 has been read, the text has at least
    // 10 characters, so text[4] and text[7] exist, and the month is known to be in range before
    // days_in_month uses it.
    if (!year || !month || !day || text[4] != '-' || text[7] != '-' || *year < 1000 || *month < 1 || *month > 12 ||
        *day < 1 || *day > days_in_month(*year, *month))
        return std::nullopt;
    double seconds_of_day = 0.0;
    std::string_view rest = text.substr(10);
    // Without a time part, the rest goes straight to the zone, so "2026-01-01+01:00" means 23:00
    // UTC of the day before.
    if (!rest.empty() && (rest[0] == 'T' || rest[0] == 't' || rest[0] == ' ')) {
        const auto hour = digits(rest, 1, 2);
        const auto minute = digits(rest, 4, 2);
        if (!hour || !minute || rest.size() < 6 || rest[3] != ':' || *hour > 23 || *minute > 59) return std::nullopt;
        seconds_of_day = *hour * 3600.0 + *minute * 60.0;
        rest.remove_prefix(6);
        if (!rest.empty() && rest[0] == ':') {
            const auto second = digits(rest, 1, 2);
            // A leap second written as 60 is refused, as the count has no place for it.
            if (!second || *second > 59) return std::nullopt;
            seconds_of_day += *second;
            rest.remove_prefix(3);
            if (!rest.empty() && (rest[0] == '.' || rest[0] == ',')) {
                std::size_t end = 1;
                while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9') ++end;
                if (end == 1) return std::nullopt;
                // Rebuilt with a leading "0." because from_chars takes only a point, while the
                // text may have a comma: ",5" becomes "0.5".
                std::string fraction = "0." + std::string(rest.substr(1, end - 1));
                double value = 0.0;
                std::from_chars(fraction.data(), fraction.data() + fraction.size(), value);
                seconds_of_day += value;
                rest.remove_prefix(end);
            }
        }
    }
    // Whatever is left must be a whole zone designator, so trailing characters fail here.
    const auto to_utc = zone_to_utc(rest);
    if (!to_utc) return std::nullopt;
    // "2026-01-01T06:30+01:00" is 20454 days, plus 23400 s, minus 3600 s: 05:30 UTC.
    return static_cast<double>(days_from_civil(*year, *month, *day)) * 86400.0 + seconds_of_day + *to_utc;
}

std::optional<double> parse_duration(std::string_view text) {
    double value = 0.0;
    // The fixed format reads no exponent: "1e3s" stops at the 'e' and then fails as the unit
    // "e3s". A bare number fails too, its unit being empty.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // from_chars also accepts "inf" and "nan", which the isfinite test turns away.
    if (error != std::errc() || end == text.data() || !std::isfinite(value) || value < 0.0) return std::nullopt;
    const std::string_view unit(end, static_cast<std::size_t>(text.data() + text.size() - end));
    double scale = 0.0;
    if (unit == "s")
        scale = 1.0;
    else if (unit == "m" || unit == "min")
        scale = 60.0;
    else if (unit == "h")
        scale = 3600.0;
    else if (unit == "d")
        scale = 86400.0;
    else
        return std::nullopt;
    return value * scale;
}

std::optional<double> parse_instant(std::string_view text, double now) {
    if (text == "now") return std::floor(now);
    if (text == "today") return std::floor(now / 86400.0) * 86400.0;
    return parse_utc_time(text);
}

char* format_utc_time(double seconds, char* out) {
    // Halves round up, before the split into days, so 23:59:59.5 carries into 00:00:00 of the next
    // day.
    const auto whole = static_cast<std::int64_t>(std::floor(seconds + 0.5));
    std::int64_t days = whole / 86400;
    std::int64_t second_of_day = whole % 86400;
    // The remainder of a negative count is negative; borrowing a day turns -1 into day -1, second
    // 86399, which is 1969-12-31T23:59:59Z.
    if (second_of_day < 0) {
        second_of_day += 86400;
        days -= 1;
    }
    std::int64_t year = 0;
    int month = 0, day = 0;
    civil_from_days(days, year, month, day);
    const int fields[] = {static_cast<int>(year),
                          month,
                          day,
                          static_cast<int>(second_of_day / 3600),
                          static_cast<int>(second_of_day / 60 % 60),
                          static_cast<int>(second_of_day % 60)};
    // One separator follows each field, the 'Z' after the seconds: 14 digits and 6 separators fill
    // the 20 characters, with no terminating null.
    static constexpr char separators[] = "--T::Z";
    char* at = out;
    for (int k = 0; k < 6; ++k) {
        const int width = k == 0 ? 4 : 2;
        int value = fields[k];
        // Filled from the right, which pads with zeros; only the year's last four digits are
        // written.
        for (int d = width - 1; d >= 0; --d) {
            at[d] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        at += width;
        *at++ = separators[k];
    }
    return at;
}

std::string format_utc_time(double seconds) {
    char text[20];
    return std::string(text, format_utc_time(seconds, text));
}

}  // namespace tides::predict
