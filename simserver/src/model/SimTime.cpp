/*
 * Converts between civil dates, millisecond SimTime values and SQL Server's day-plus-tick
 * datetime, and formats and parses the text form. DaysFromCivil and its inverse CivilFromDays
 * count days from 1900-01-01 in 400-year eras of 146097 days, with years that start in March.
 * FloorDiv keeps moments before 1900 on the right day. The datediff helpers floor the combined
 * tick count to whole units rather than subtracting rounded values.
 */
#include "model/SimTime.h"

#include <cstdio>

namespace qsim {
namespace {

// 300 ticks per second, so 25,920,000 per day.
constexpr int64_t kTicksPerDay = 86400 * 300;

// Floor division for possibly negative moments (before 1900).
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    // C++ division truncates toward zero, so step down when a remainder exists and the signs
    // differ: FloorDiv(-1, 300) gives -1, not 0.
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

struct CivilDate {
    int year;
    int month;
    int day;
};

// Inverse of DaysFromCivil (H. Hinnant's algorithm, shifted to the 1900 epoch).
CivilDate CivilFromDays(int64_t daysSince1900) {
    const int64_t z = daysSince1900 + 693901;  // days from 0000-03-01
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Precondition: month is 1 to 12, because it indexes kDays directly.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

int64_t TotalTicks(const SqlDateTime& value) {
    return static_cast<int64_t>(value.days) * kTicksPerDay + value.ticks;
}

}  // namespace

int64_t DaysFromCivil(int year, int month, int day) {
    const int64_t y = year - (month <= 2 ? 1 : 0);
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t mp = month > 2 ? month - 3 : month + 9;
    // Counting months from March puts the leap day at the end of the year, so doy needs no leap
    // test. The (153 * mp + 2) / 5 term gives each month's start offset.
    const int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The 693901 offset makes 1900-01-01 day 0. For that date y is 1899, era 4, yoe 299, doy 306
    // and doe 109513, and 4 * 146097 + 109513 is 693901.
    return era * 146097 + doe - 693901;
}

SimTime MakeSimTime(int year, int month, int day, int hour, int minute, int second,
                    int millisecond) {
    return DaysFromCivil(year, month, day) * kMillisecondsPerDay +
           ((hour * 60 + minute) * 60 + second) * kMillisecondsPerSecond + millisecond;
}

SqlDateTime ToSqlDateTime(SimTime time) {
    int64_t days = FloorDiv(time, kMillisecondsPerDay);
    const int64_t msOfDay = time - days * kMillisecondsPerDay;
    // Converts milliseconds to ticks, rounded to nearest: 3 ms gives (9 + 5) / 10 = 1 tick, and 10
    // ms gives 3.
    int64_t ticks = (msOfDay * 3 + 5) / 10;
    // Rounding the last moments of a day can reach a full day. 86399999 ms gives 25920000 ticks,
    // which carries into the next day with ticks 0.
    if (ticks >= kTicksPerDay) {
        ticks -= kTicksPerDay;
        ++days;
    }
    return {static_cast<int32_t>(days), static_cast<uint32_t>(ticks)};
}

int64_t DateDiffDays(const SqlDateTime& from, const SqlDateTime& to) {
    return static_cast<int64_t>(to.days) - from.days;
}

int64_t DateDiffSeconds(const SqlDateTime& from, const SqlDateTime& to) {
    // Flooring total ticks to whole seconds counts boundaries crossed: 23:59:59.997 to
    // 00:00:00.000 the next day gives 1, though the two are 1 tick apart.
    return FloorDiv(TotalTicks(to), 300) - FloorDiv(TotalTicks(from), 300);
}

int64_t DateDiffHours(const SqlDateTime& from, const SqlDateTime& to) {
    return FloorDiv(TotalTicks(to), 300 * 3600) - FloorDiv(TotalTicks(from), 300 * 3600);
}

std::string FormatSimTime(SimTime time) {
    const int64_t days = FloorDiv(time, kMillisecondsPerDay);
    const int64_t ms = time - days * kMillisecondsPerDay;
    const CivilDate date = CivilFromDays(days);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", date.year, date.month,
                  date.day, static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
                  static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
    return text;
}

std::optional<SimTime> ParseSimTime(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char separator = 0;
    int consumed = 0;
    // %n must land at 19, so every field had its full width. A short field such as a one-digit
    // month shifts the count and is rejected.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &year, &month, &day, &separator,
                    &hour, &minute, &second, &consumed) != 7 ||
        consumed != 19 || (separator != ' ' && separator != 'T')) {
        return std::nullopt;
    }
    int millisecond = 0;
    std::size_t pos = 19;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        int digits = 0;
        // Reads at most three fraction digits. A fourth digit leaves pos short of the end, and the
        // check below fails.
        while (pos < text.size() && digits < 3 && text[pos] >= '0' && text[pos] <= '9') {
            millisecond = millisecond * 10 + (text[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0) {
            return std::nullopt;
        }
        // Pads the fraction: ".5" becomes 500 ms and ".05" becomes 50.
        for (; digits < 3; ++digits) {
            millisecond *= 10;
        }
    }
    // The month checks come before DaysInMonth, so it only sees 1 to 12. Negatives are tested
    // because %2d accepts a sign. 1753 to 9999 is SQL Server datetime's year range.
    if (pos != text.size() || year < 1753 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month) || hour > 23 || minute > 59 || second > 59 || hour < 0 ||
        minute < 0 || second < 0) {
        return std::nullopt;
    }
    return MakeSimTime(year, month, day, hour, minute, second, millisecond);
}

}  // namespace qsim
