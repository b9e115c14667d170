/*
 * Converts between TDateTime day numbers and Qt's QDate and QDateTime, all in local time, through
 * DecodeDateTime and EncodeDate or EncodeDateTime.
 */
#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>

#include "platform/DateTime.h"

namespace quenvar::ui {

// Day numbers and Qt's date types, both in local time.
inline QDate QDateFromDayNumber(TDateTime value) {
    // Flooring drops the time of day, so 3.75 gives the same date as 3.0.
    const DateTimeParts parts = DecodeDateTime(std::floor(value));
    return QDate(parts.year, parts.month, parts.day);
}

inline TDateTime DayNumberFromQDate(QDate date) {
    return EncodeDate(date.year(), date.month(), date.day());
}

inline QDateTime QDateTimeFromDayNumber(TDateTime value) {
    const DateTimeParts parts = DecodeDateTime(value);
    // Milliseconds are kept, and this QDateTime constructor takes the time as local time.
    return QDateTime(QDate(parts.year, parts.month, parts.day),
                     QTime(parts.hour, parts.minute, parts.second, parts.millisecond));
}

inline TDateTime DayNumberFromQDateTime(const QDateTime& value) {
    const QDate date = value.date();
    const QTime time = value.time();
    // Qt's msec goes into the millisecond part, so a round trip through QDateTimeFromDayNumber
    // keeps milliseconds.
    return EncodeDateTime({date.year(), date.month(), date.day(), time.hour(), time.minute(),
                           time.second(), time.msec()});
}

}  // namespace quenvar::ui
