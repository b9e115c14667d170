/*
 * Tests the day-number date type, where a date counts days from 30 December 1899 and the time of
 * day is the fraction. It also tests the conversions to and from local time, and a number
 * formatter that ignores the locale.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "platform/DateTime.h"
#include "platform/DotFormat.h"

using namespace quenvar;

TEST(DateTime, KnownDayNumbers) {
    // Day 0 is 30 December 1899, and 1 January 1900 is day 2. Before day 0 the fraction adds to
    // the magnitude: 29 December at 06:00 is -1.25, that is day -1 plus a quarter day.
    struct Case {
        DateTimeParts parts;
        double dayNumber;
    } cases[] = {
        {{1899, 12, 30, 0, 0, 0, 0}, 0.0},
        {{1900, 1, 1, 0, 0, 0, 0}, 2.0},
        {{2000, 1, 1, 12, 0, 0, 0}, 36526.5},
        {{2026, 12, 12, 6, 0, 0, 0}, 46368.25},
        {{1899, 12, 29, 6, 0, 0, 0}, -1.25},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(EncodeDateTime(c.parts), c.dayNumber) << c.dayNumber;
        EXPECT_EQ(DecodeDateTime(c.dayNumber), c.parts) << c.dayNumber;
    }
}

TEST(DateTime, DecodeRoundsToMillisecondsAndCarriesIntoNextDay) {
    // 0.99999999999 of a day is less than a millisecond short of midnight, so rounding to the
    // millisecond carries into 29 February, a leap day.
    TDateTime almostMidnight = EncodeDate(2024, 2, 28) + 0.99999999999;
    DateTimeParts parts = DecodeDateTime(almostMidnight);
    EXPECT_EQ(parts, (DateTimeParts{2024, 2, 29, 0, 0, 0, 0}));
    DateTimeParts withMs{2026, 3, 1, 10, 15, 30, 997};
    EXPECT_EQ(DecodeDateTime(EncodeDateTime(withMs)), withMs);
}

TEST(DateTime, StripMillisecondsKeepsTheSecond) {
    TDateTime value = EncodeDateTime({2026, 3, 1, 10, 15, 30, 997});
    EXPECT_EQ(DecodeDateTime(StripMilliseconds(value)), (DateTimeParts{2026, 3, 1, 10, 15, 30, 0}));
}

TEST(DateTime, SecondsDiffAndIncSeconds) {
    // Half a second before the new year, plus 2.75 s, lands in 2027 at 00:00:02.250.
    TDateTime a = EncodeDateTime({2026, 12, 31, 23, 59, 59, 500});
    TDateTime b = IncSeconds(a, 2.75);
    EXPECT_DOUBLE_EQ(SecondsDiff(b, a), 2.75);
    EXPECT_DOUBLE_EQ(SecondsDiff(a, b), -2.75);
    EXPECT_EQ(DecodeDateTime(b), (DateTimeParts{2027, 1, 1, 0, 0, 2, 250}));
    EXPECT_EQ(DayNumber(b), static_cast<int>(EncodeDate(2027, 1, 1)));
}

TEST(DateTime, LocalConversionsRoundTrip) {
    // Berlin is two hours ahead of UTC in July. TZ is set and tzset called so the C library picks
    // up the zone, and both are undone at the end.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    TDateTime local = EncodeDateTime({2026, 7, 1, 14, 30, 5, 250});
    auto point = TimePointFromLocalDateTime(local);
    EXPECT_EQ(DecodeDateTime(LocalDateTimeFromTimePoint(point)), DecodeDateTime(local));
    // 14:30:05 CEST is 12:30:05 UTC.
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(point.time_since_epoch()).count() % 86400,
              12 * 3600 + 30 * 60 + 5);
    unsetenv("TZ");
    tzset();
}

TEST(DotFormat, FullStopWhateverTheLocale) {
    // setlocale returns null when the locale is missing, and the test is skipped. Under a
    // comma-decimal locale the output must still use a full stop and ten decimals.
    const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (!previous) GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    EXPECT_EQ(DotFormat(46368.25), "46368.2500000000");
    EXPECT_EQ(DotFormat(-1.5), "-1.5000000000");
    EXPECT_EQ(DotFormat(0.0), "0.0000000000");
    std::setlocale(LC_NUMERIC, "C");
}
