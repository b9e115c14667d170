#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/SqlValues.h"

namespace qsim {

// A wall-clock moment of the simulated server: milliseconds since 1900-01-01 00:00:00 in the
// server's local time. Plain arithmetic, no time zone: the server's clock decides what "local" is.
using SimTime = int64_t;

inline constexpr int64_t kMillisecondsPerSecond = 1000;
inline constexpr int64_t kMillisecondsPerDay = 86400 * kMillisecondsPerSecond;

// Days since 1900-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int year, int month, int day);
SimTime MakeSimTime(int year, int month, int day, int hour, int minute, int second,
                    int millisecond);

// The datetime SQL Server stores for the moment: ticks of 1/300 s, rounded as SQL Server does.
SqlDateTime ToSqlDateTime(SimTime time);

// datediff(day, from, to): midnights crossed. datediff(ss, from, to): second boundaries crossed.
// datediff(hh, from, to): hour boundaries crossed. All on the datetime values.
int64_t DateDiffDays(const SqlDateTime& from, const SqlDateTime& to);
int64_t DateDiffSeconds(const SqlDateTime& from, const SqlDateTime& to);
int64_t DateDiffHours(const SqlDateTime& from, const SqlDateTime& to);

// "YYYY-MM-DD HH:MM:SS.mmm".
std::string FormatSimTime(SimTime time);
// "YYYY-MM-DD HH:MM:SS" with optional ".f", ".ff" or ".fff" (a "T" may separate date and
// time); nothing else around it. Empty when the text is no valid date-time.
std::optional<SimTime> ParseSimTime(const std::string& text);

}  // namespace qsim
