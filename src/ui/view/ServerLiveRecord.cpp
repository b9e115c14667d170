#include "view/ServerLiveRecord.h"

namespace quenvar::ui {

TServerLiveRecord::TServerLiveRecord() {
    for (int i = 0; i < TDropZoneSeries::kCapacity; ++i)
        dropZone_.Append(0);  // the strip starts flat, as the live chart does
}

void TServerLiveRecord::AddPoint(int count, TDateTime time) {
    dropZone_.Append(static_cast<double>(count));
    recent_.push_back({count, time});
    if (recent_.size() > kRecentPoints)
        recent_.pop_front();
}

}  // namespace quenvar::ui
