/*
 * Builds one day's series with one value per second, each holding the process count of the history
 * interval that covers that second, and hands it out in fixed-size pages.
 */
#include "DaySeries.h"

#include <algorithm>
#include <cmath>

namespace quenvar::ui {

namespace {

// Seconds from dayStart to moment, with the milliseconds of moment dropped.
long long WholeSecondsFrom(TDateTime dayStart, TDateTime moment) {
    return std::llround(SecondsDiff(StripMilliseconds(moment), dayStart));
}

}  // namespace

void TDaySeries::Fill(TDateTime day, const std::vector<THistoryInterval>& intervals) {
    Clear();
    day_ = std::floor(day);
    for (const THistoryInterval& interval : intervals) {
        const long long begin = WholeSecondsFrom(day_, interval.begintime);
        // An interval with no end covers only its begin second.
        const long long end = WholeSecondsFrom(day_, interval.endtime.value_or(interval.begintime));
        // Intervals are clipped to the day: one that starts 30 seconds before the day and ends at
        // second 10 fills seconds 0 to 10, and one wholly outside gives first > last and is
        // skipped.
        const long long first = std::max(begin, 0LL);
        const long long last = std::min(end, static_cast<long long>(kSecondsPerDay - 1));
        if (first > last)
            continue;
        // Where intervals overlap, later ones overwrite earlier ones.
        std::fill(values_.begin() + first, values_.begin() + last + 1, interval.processnum);
        if (!firstCovered_ || first < *firstCovered_)
            firstCovered_ = static_cast<int>(first);
    }
}

void TDaySeries::Clear() {
    values_.fill(0);
    firstCovered_.reset();
    day_ = 0;
}

std::span<const int> TDaySeries::Page(int page) const {
    // Out-of-range page numbers are clamped to the first or last page.
    page = std::clamp(page, 0, kPagesPerDay - 1);
    return std::span<const int>(values_).subspan(static_cast<size_t>(page) * kSecondsPerPage,
                                                 kSecondsPerPage);
}

int TDaySeries::SecondOfDay(TDateTime moment) {
    // A moment within half a second of the next midnight rounds to kSecondsPerDay, and the clamp
    // turns it into the last second.
    const long long second = std::llround((moment - std::floor(moment)) * kSecondsPerDay);
    return static_cast<int>(std::clamp(second, 0LL, static_cast<long long>(kSecondsPerDay - 1)));
}

}  // namespace quenvar::ui
