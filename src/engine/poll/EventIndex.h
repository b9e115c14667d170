#pragma once

#include <cstdint>
#include <unordered_map>

#include "engine/process/ProcessList.h"

namespace quenvar {

// Finds the rows of a snapshot by blocked event: same spid and exactly the same last_batch value.
// Where several rows share an event, the last of them is found. Built once per poll, so matching
// a snapshot against the previous one costs linear time.
class TEventIndex {
public:
    explicit TEventIndex(const TProcessList& snapshot);

    // The snapshot's last row of the event; none when it has no such row. Valid while the
    // snapshot is unchanged.
    const TProcessItem* Find(int32_t spid, TDateTime lastBatch) const;

private:
    struct Key {
        int32_t spid;
        uint64_t lastBatchBits;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };
    static Key MakeKey(int32_t spid, TDateTime lastBatch);

    std::unordered_map<Key, const TProcessItem*, KeyHash> rows_;
};

}  // namespace quenvar
