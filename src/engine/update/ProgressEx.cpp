/*
 * Turns a progress record and the current tick into the percentages, speed and time left that
 * OnProgress2 reports, and supplies the millisecond tick those figures use.
 */
#include "engine/update/ProgressEx.h"

#include <chrono>

namespace quenvar {

namespace {

int Percent(int64_t part, int64_t whole) {
    if (whole <= 0 || part < 0)
        return 0;
    // Guards part * 100 against overflow; for example, 150 of 200 gives 75.
    if (part > INT64_MAX / 100)
        return 0;  // an arithmetic error counts as no progress
    return static_cast<int>(part * 100 / whole);
}

}  // namespace

TProgressFigures ComputeProgressFigures(const TProgressEx& progress, uint32_t nowTick) {
    TProgressFigures figures;
    figures.SingleProgress = Percent(progress.FileDownloaded, progress.FileSize);
    figures.MultiProgress = Percent(progress.TotalDownloaded, progress.TotalSize);
    // The subtraction is done in 32 bits, so the elapsed time stays right when the tick count
    // wraps.
    const int64_t elapsed = static_cast<uint32_t>(nowTick - progress.StartTick);
    const int64_t speed = elapsed == 0 ? 0 : progress.TotalDownloaded / elapsed;
    figures.Speed = static_cast<uint32_t>(speed);
    if (speed == 0) {
        figures.RemnantTime = kUnknownRemnantTime;
    } else {
        // TotalSize / speed is the whole run in milliseconds. For example, 20,000,000 bytes at 500
        // bytes/ms is 40,000 ms; with 10,000 ms elapsed, 30 seconds remain.
        const int64_t remaining = (progress.TotalSize / speed - elapsed) / 1000;
        figures.RemnantTime = remaining < 0 ? 0 : static_cast<uint32_t>(remaining);
    }
    return figures;
}

uint32_t CurrentTick() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace quenvar
