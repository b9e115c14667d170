#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "engine/history/HistoryReader.h"
#include "platform/DateTime.h"

namespace quenvar::ui {

// The number of processes in blocking for every second of one day, as plain numbers: the day
// chart shows only the page in view, so scrolling and clicking never touch 86 400 chart points.
class TDaySeries {
public:
    static constexpr int kSecondsPerDay = 86400;
    static constexpr int kSecondsPerPage = 600;
    static constexpr int kPagesPerDay = kSecondsPerDay / kSecondsPerPage;

    // Fills the day from the intervals that overlap it (ordered by begintime). Both ends of an
    // interval are inclusive and taken to the whole second; an interval without endtime covers
    // its begintime alone. Intervals that overlap each other leave the later one's count.
    void Fill(TDateTime day, const std::vector<THistoryInterval>& intervals);
    void Clear();

    TDateTime Day() const { return day_; }
    bool Empty() const { return !firstCovered_.has_value(); }
    // The first second of the day covered by an interval, if any.
    std::optional<int> FirstCoveredSecond() const { return firstCovered_; }

    int ValueAt(int second) const { return values_[static_cast<size_t>(second)]; }
    // The kSecondsPerPage values of page (0 to kPagesPerDay - 1).
    std::span<const int> Page(int page) const;

    static int PageOfSecond(int second) { return second / kSecondsPerPage; }
    // The second of the day of moment, rounded to the nearest second.
    static int SecondOfDay(TDateTime moment);

private:
    TDateTime day_ = 0;
    std::array<int, kSecondsPerDay> values_{};
    std::optional<int> firstCovered_;
};

}  // namespace quenvar::ui
