#pragma once

#include <cstdint>

namespace quenvar {

// The progress of one run of downloads, as reported to OnProgress.
struct TProgressEx {
    uint32_t StartTick = 0;  // tick count in milliseconds when the downloads began
    int32_t FileCount = 0;   // number of manifest entries
    int64_t TotalSize = 0;
    int64_t TotalDownloaded = 0;
    int64_t FileSize = 0;
    int64_t FileDownloaded = 0;
};

// The figures of OnProgress2, derived from a progress record.
struct TProgressFigures {
    int SingleProgress = 0;    // percent of the current file
    int MultiProgress = 0;     // percent of all files
    uint32_t RemnantTime = 0;  // seconds still to go; 4294967295 while the speed is unknown
    uint32_t Speed = 0;        // bytes per millisecond
};

constexpr uint32_t kUnknownRemnantTime = 4294967295u;

// Percentages truncate and are 0 without a positive size; Speed = TotalDownloaded / elapsed
// (0 when nothing elapsed); RemnantTime = (TotalSize / Speed - elapsed) / 1000, never below 0.
TProgressFigures ComputeProgressFigures(const TProgressEx& progress, uint32_t nowTick);

// The current tick count in milliseconds (wraps after 49.7 days, as 32-bit tick counts do).
uint32_t CurrentTick();

}  // namespace quenvar
