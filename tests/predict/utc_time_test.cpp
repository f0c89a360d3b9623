// Times and durations as text: the forms accepted, what each is refused for, and the day
// count against known dates.
#include <gtest/gtest.h>

#include "predict/utc_time.h"

namespace {

using namespace tides::predict;

// Holds the reading and writing of times to known values. The three parsers return an optional
// that is empty when the text is refused, and format_utc_time goes the other way, from seconds
// since 1970 to text. Numbers are compared exactly, which works because whole, half and quarter
// seconds of this size are exact in a double.
TEST(UtcTime, Accepted) {
    const struct {
        const char* text;
        // Seconds since 1970-01-01T00:00Z. An offset is subtracted to get UTC: 06:30:15 at -0530
        // is 12:00:15Z, and 00:00 at +01:00 is 23:00 of the day before.
        double seconds;
    } cases[] = {
        {"1970-01-01", 0.0},
        {"2000-01-01T12:00Z", 946728000.0},
        {"2026-01-01T00:00Z", 1767225600.0},
        {"2026-01-01", 1767225600.0},
        {"2026-01-01T06:30:15Z", 1767225600.0 + 6 * 3600 + 30 * 60 + 15},
        {"2026-01-01 06:30:15", 1767225600.0 + 6 * 3600 + 30 * 60 + 15},
        {"2026-01-01T06:30:15.5+00:00", 1767225600.0 + 6 * 3600 + 30 * 60 + 15.5},
        {"2026-01-01T06:30-0000", 1767225600.0 + 6 * 3600 + 30 * 60},
        {"2024-02-29T23:59:59Z", 1709251199.0},
        {"1900-03-01", -2203891200.0},
        {"2026-01-01T00:00+01:00", 1767225600.0 - 3600},
        {"2026-01-01T06:30:15-0530", 1767225600.0 + 12 * 3600 + 15},
        {"2026-01-01T09:00+09", 1767225600.0},
        {"2026-01-01T00:00:00-00:00", 1767225600.0},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_utc_time(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.seconds) << c.text;
    }
}

TEST(UtcTime, Refused) {
    for (const char* text :
         {"", "2026", "2026-1-01", "2026-13-01", "2025-02-29", "2026-01-32", "2026-01-01T24:00Z", "2026-01-01T12:60Z",
          "2026-01-01T12Z", "2026-01-01T12:00+1:00", "2026-01-01T12:00+24:00", "2026-01-01T12:00+01:60",
          "2026-01-01T12:00+010", "2026-01-01T12:00:00.Z", "2026-01-01x", "0999-01-01", "2026-01-01T12:00:61Z"})
        EXPECT_FALSE(parse_utc_time(text).has_value()) << text;
}

TEST(UtcTime, WrittenToTheSecond) {
    EXPECT_EQ(format_utc_time(0.0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(format_utc_time(1767225600.0 + 86399.4), "2026-01-01T23:59:59Z");
    // Half a second rounds up, and the carry runs through minute, hour and day into the next date.
    EXPECT_EQ(format_utc_time(1767225600.0 + 86399.5), "2026-01-02T00:00:00Z");
    // Before 1970 the day has to be rounded down, not towards zero: -1 is second 86,399 of the day
    // before.
    EXPECT_EQ(format_utc_time(-1.0), "1969-12-31T23:59:59Z");
    EXPECT_EQ(format_utc_time(1709251199.0), "2024-02-29T23:59:59Z");
    // Every day of four centuries survives the round trip.
    for (double t = -2203891200.0; t < 10413792000.0; t += 86400.0 * 13 + 3661)
        ASSERT_EQ(*parse_utc_time(format_utc_time(t)), t) << format_utc_time(t);
}

// Units are matched in full and in lower case, with no sign or space. Zero is a valid duration
// here; it is the tool that refuses it as a step.
TEST(UtcTime, Durations) {
    EXPECT_EQ(*parse_duration("30s"), 30.0);
    EXPECT_EQ(*parse_duration("10min"), 600.0);
    EXPECT_EQ(*parse_duration("1h"), 3600.0);
    EXPECT_EQ(*parse_duration("1.5h"), 5400.0);
    EXPECT_EQ(*parse_duration("2d"), 172800.0);
    EXPECT_EQ(*parse_duration("15m"), 900.0);
    EXPECT_EQ(*parse_duration("15min"), 900.0);
    EXPECT_EQ(*parse_duration("0s"), 0.0);
    for (const char* text : {"", "h", "10", "10 min", "-1h", "1hr", "1e3s", "nan s", "+1h", "15M", "1mn"})
        EXPECT_FALSE(parse_duration(text).has_value()) << text;
}

TEST(UtcTime, InstantsAsPeopleWriteThem) {
    // The current time is passed in, so the results do not depend on the clock.
    const double now = 1767225600.0 + 5 * 3600 + 7 * 60 + 9.75;  // 2026-01-01T05:07:09.75Z
    // The fraction is cut off, not rounded: 9.75 seconds become 9.
    EXPECT_EQ(*parse_instant("now", now), 1767225600.0 + 5 * 3600 + 7 * 60 + 9);
    EXPECT_EQ(*parse_instant("today", now), 1767225600.0);
    EXPECT_EQ(*parse_instant("2026-03-01", now), *parse_utc_time("2026-03-01"));
    EXPECT_EQ(*parse_instant("today", -0.5), -86400.0);  // before 1970, still the day's start
    for (const char* text : {"Now", "yesterday", "now ", ""})
        EXPECT_FALSE(parse_instant(text, now).has_value()) << text;
}

}  // namespace
