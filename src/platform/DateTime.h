#pragma once

#include <chrono>
#include <string>

namespace quenvar {

// A date-time as a day number: whole days since 1899-12-30 with the time of day as the fraction.
// Values are local time unless a caller says otherwise (the server's clock, for instance).
using TDateTime = double;

inline constexpr double kSecondsPerDay = 86400.0;
inline constexpr double kMillisecondsPerDay = 86400000.0;

struct DateTimeParts {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    bool operator==(const DateTimeParts&) const = default;
};

TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
TDateTime EncodeDateTime(const DateTimeParts& parts);
// Splits a day number into calendar parts, rounding the time to the nearest millisecond.
DateTimeParts DecodeDateTime(TDateTime value);

// The same moment with its milliseconds set to zero.
TDateTime StripMilliseconds(TDateTime value);

// a - b in seconds, with fraction (millisecond resolution).
double SecondsDiff(TDateTime a, TDateTime b);

// value moved by a number of seconds.
TDateTime IncSeconds(TDateTime value, double seconds);

// The whole day number of a date-time (its date at midnight).
int DayNumber(TDateTime value);

// Conversions between the system clock and local day numbers.
TDateTime LocalDateTimeFromTimePoint(std::chrono::system_clock::time_point point);
std::chrono::system_clock::time_point TimePointFromLocalDateTime(TDateTime value);
TDateTime NowLocal();

// "YYYY-MM-DD HH:MM:SS", the form used in logs and console output.
std::string FormatDateTime(TDateTime value);

}  // namespace quenvar
