/*
 * Converts between day numbers (days since 1899-12-30, time of day as the fraction) and calendar
 * parts by way of a day count from 1970-01-01, which the two civil-date helpers compute in
 * 400-year cycles. Decoding first turns the value into whole milliseconds, so every split, strip
 * and format works on the time rounded to the nearest millisecond. Negative day numbers carry the
 * date in the whole part and the time as a positive fraction pulled further below zero.
 * Conversions to and from the system clock go through the C library's localtime_r and mktime, so
 * they follow the local time zone.
 */
#include "platform/DateTime.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace quenvar {

namespace {

// Days from 1970-01-01 for a proleptic Gregorian date (Howard Hinnant's algorithm).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // January and February count as months 11 and 12 of the previous year, so a leap day falls at
    // the very end of the shifted year.
    y -= m <= 2;
    // Floor division, so negative years land in the era below zero rather than in era 0; an era is
    // 400 years, or 146097 days.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year counted from March 1. The (153 * month + 2) / 5 term adds up the repeating
    // pattern of 31- and 30-day months: for April (shifted month 1) it gives 31, the length of
    // March.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day count from 0000-03-01, where the shifted calendar starts, to 1970-01-01.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& year, int& month, int& day) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Subtracting the leap days before each 4-, 100- and 400-year boundary lets a plain division
    // by 365 give the year of the era.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Months 1 and 2 belong to the following calendar year in the shifted count.
    year = static_cast<int>(y + (month <= 2));
}

// 1899-12-30 counted from 1970-01-01.
constexpr long long kEpochOffsetDays = -25569;

// Day numbers before the epoch keep the time as a positive fraction after the (negative) date,
// so -1.25 is 1899-12-29 06:00.
long long TotalMilliseconds(TDateTime value) {
    // Example: -1.25 gives whole -1 and fraction 0.25, so 21600000 ms. The total is -86400000 +
    // 21600000 = -64800000.
    double whole = std::trunc(value);
    double fraction = std::fabs(value - whole);
    long long ms = std::llround(fraction * kMillisecondsPerDay);
    return static_cast<long long>(whole) * 86400000LL + ms;
}

}  // namespace

TDateTime EncodeDate(int year, int month, int day) {
    return static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month),
                                             static_cast<unsigned>(day)) -
                               kEpochOffsetDays);
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / kMillisecondsPerDay;
}

TDateTime EncodeDateTime(const DateTimeParts& p) {
    TDateTime date = EncodeDate(p.year, p.month, p.day);
    TDateTime time = EncodeTime(p.hour, p.minute, p.second, p.millisecond);
    // Before the epoch the time is subtracted: date -1 with time 0.25 gives -1.25, matching the
    // convention of TotalMilliseconds.
    return date >= 0 ? date + time : date - time;
}

DateTimeParts DecodeDateTime(TDateTime value) {
    long long total = TotalMilliseconds(value);
    long long days = static_cast<long long>(std::trunc(value));
    // For -1.25: |-64800000 - (-86400000)| = 21600000 ms, which is 06:00 on day -1.
    long long msOfDay = value >= 0 ? total - days * 86400000LL : std::llabs(total - days * 86400000LL);
    // Example: a fraction of 0.99999999999 rounds to 86400000 ms, which becomes midnight of the
    // following day.
    if (msOfDay >= 86400000LL) {  // rounding carried into the next day
        msOfDay -= 86400000LL;
        days += value >= 0 ? 1 : -1;
    }
    DateTimeParts parts;
    CivilFromDays(days + kEpochOffsetDays, parts.year, parts.month, parts.day);
    parts.hour = static_cast<int>(msOfDay / 3600000);
    parts.minute = static_cast<int>(msOfDay / 60000 % 60);
    parts.second = static_cast<int>(msOfDay / 1000 % 60);
    parts.millisecond = static_cast<int>(msOfDay % 1000);
    return parts;
}

TDateTime StripMilliseconds(TDateTime value) {
    // Decoding rounds first. 12:00:00.9996 becomes 12:00:01.000, so the result is 12:00:01 and not
    // 12:00:00.
    DateTimeParts parts = DecodeDateTime(value);
    parts.millisecond = 0;
    return EncodeDateTime(parts);
}

double SecondsDiff(TDateTime a, TDateTime b) {
    // Rounding to whole milliseconds removes the floating-point noise of the subtraction, so 1.5
    // seconds comes out exactly as 1.5.
    return static_cast<double>(std::llround((a - b) * kMillisecondsPerDay)) / 1000.0;
}

TDateTime IncSeconds(TDateTime value, double seconds) { return value + seconds / kSecondsPerDay; }

// floor rounds down, so 25569.75 gives 25569.
int DayNumber(TDateTime value) { return static_cast<int>(std::floor(value)); }

TDateTime LocalDateTimeFromTimePoint(std::chrono::system_clock::time_point point) {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(point.time_since_epoch()).count();
    // Floor division for times before 1970 keeps millis between 0 and 999. For example, -1500 ms
    // gives seconds -2 and millis 500.
    time_t seconds = static_cast<time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    int millis = static_cast<int>(ms - static_cast<long long>(seconds) * 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    return EncodeDateTime({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                           local.tm_min, local.tm_sec, millis});
}

std::chrono::system_clock::time_point TimePointFromLocalDateTime(TDateTime value) {
    DateTimeParts p = DecodeDateTime(value);
    std::tm local{};
    local.tm_year = p.year - 1900;
    local.tm_mon = p.month - 1;
    local.tm_mday = p.day;
    local.tm_hour = p.hour;
    local.tm_min = p.minute;
    local.tm_sec = p.second;
    // -1 lets mktime decide for itself whether daylight saving time applies on that date.
    local.tm_isdst = -1;
    time_t seconds = mktime(&local);
    // struct tm has no millisecond field, so the milliseconds are added after the conversion.
    return std::chrono::system_clock::from_time_t(seconds) + std::chrono::milliseconds(p.millisecond);
}

TDateTime NowLocal() { return LocalDateTimeFromTimePoint(std::chrono::system_clock::now()); }

std::string FormatDateTime(TDateTime value) {
    DateTimeParts p = DecodeDateTime(value);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day,
                  p.hour, p.minute, p.second);
    // Milliseconds are dropped, and the seconds are those after rounding to the nearest
    // millisecond.
    return text;
}

}  // namespace quenvar
