#pragma once

#include <string>

#include "engine/process/ProcessList.h"
#include "platform/DateTime.h"

namespace quenvar {

// A blocking snapshot as console text: a line with the local time and the number of processes
// (or "no blocking"), then an aligned table with one line per process and a blank line.
std::string FormatSnapshotTable(const TProcessList& snapshot, TDateTime localTime);

}  // namespace quenvar
