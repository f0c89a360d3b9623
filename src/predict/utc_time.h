// Instants and durations as text: ISO 8601 times in UTC read into seconds since
// 1970-01-01T00:00:00Z (the POSIX count, which leaves leap seconds out, as tide tables do) and
// written back to the second; durations such as "30s", "15m", "10min", "1h". The calendar is the
// proleptic Gregorian one, converted by whole-day arithmetic on integers, so every instant of
// a whole number of seconds is exact in a double. Relies on the standard library only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tides::predict {

// Days from 1970-01-01 to the given date of the Gregorian calendar (negative before it).
std::int64_t days_from_civil(std::int64_t year, int month, int day);

// "2026-01-01", "2026-01-01T06:30", "2026-01-01T06:30:15Z", "2026-01-01 06:30:15.5+01:00":
// a date, optionally followed by 'T' or one blank and hours:minutes[:seconds[.fraction]], and
// optionally 'Z' or an offset from UTC ("+01:00", "-0530", "+09"), which is taken away so that
// the instant is in UTC; without either, the time is UTC. A bare date is 00:00 UTC of that
// day. Years 1000 to 9999.
std::optional<double> parse_utc_time(std::string_view text);

// An instant as a person writes it on a command line: "now" (the current second of `now`,
// seconds since 1970), "today" (00:00 UTC of the day of `now`), or any form parse_utc_time reads.
std::optional<double> parse_instant(std::string_view text, double now);

// A positive or zero count of seconds: a number followed by s, m or min, h or d ("90s", "15m",
// "1.5h"); "m" is minutes.
std::optional<double> parse_duration(std::string_view text);

// The instant rounded to the nearest second, as "2026-01-01T06:30:15Z" (20 characters).
// Writes into `out`, which must hold 20 characters; returns the end.
char* format_utc_time(double seconds, char* out);
std::string format_utc_time(double seconds);

}  // namespace tides::predict
