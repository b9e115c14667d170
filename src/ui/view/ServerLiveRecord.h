#pragma once

#include <deque>

#include "engine/process/ProcessList.h"
#include "platform/DateTime.h"
#include "windows/DropZoneSeries.h"

namespace quenvar::ui {

// What a server's polls leave for its view and the drop zone strip, kept whether or not the
// view has been built yet: the drop zone's 200 values, the live chart's newest points and the
// newest snapshot. A view built later starts from it instead of from nothing.
class TServerLiveRecord {
public:
    struct Point {
        int value;
        TDateTime time;
    };
    static constexpr int kRecentPoints = 20;  // the live chart's width

    TServerLiveRecord();

    // One poll's count of processes in blocking, shown at time (local).
    void AddPoint(int count, TDateTime time);
    // The newest snapshot, kept only while no view shows it (a built view's grid holds it).
    void KeepLatest(const TProcessList& snapshot) { latest_ = snapshot; }

    const TDropZoneSeries& DropZone() const { return dropZone_; }
    // The newest points, oldest first.
    const std::deque<Point>& Recent() const { return recent_; }
    const TProcessList& Latest() const { return latest_; }

private:
    TDropZoneSeries dropZone_;
    std::deque<Point> recent_;
    TProcessList latest_;
};

}  // namespace quenvar::ui
