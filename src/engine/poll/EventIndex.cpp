/*
 * Indexes a snapshot's rows by (spid, last_batch) in a hash map, so each row of the next poll
 * finds its earlier event in constant time; the key holds last_batch's bits with zero normalized.
 */
#include "engine/poll/EventIndex.h"

#include <bit>
#include <functional>

namespace quenvar {

TEventIndex::TEventIndex(const TProcessList& snapshot) {
    rows_.reserve(static_cast<size_t>(snapshot.Count()));
    for (const TProcessItem& row : snapshot)
        rows_.insert_or_assign(MakeKey(row.spid, row.last_batch), &row);
}

const TProcessItem* TEventIndex::Find(int32_t spid, TDateTime lastBatch) const {
    const auto found = rows_.find(MakeKey(spid, lastBatch));
    return found == rows_.end() ? nullptr : found->second;
}

TEventIndex::Key TEventIndex::MakeKey(int32_t spid, TDateTime lastBatch) {
    // Equal values must give equal keys: 0.0 and -0.0 compare equal but differ in their bits.
    const TDateTime value = lastBatch == 0 ? 0.0 : lastBatch;
    return Key{spid, std::bit_cast<uint64_t>(value)};
}

size_t TEventIndex::KeyHash::operator()(const Key& key) const {
    const uint64_t mixed =
        key.lastBatchBits ^
        (static_cast<uint64_t>(static_cast<uint32_t>(key.spid)) * 0x9E3779B97F4A7C15ull);
    return std::hash<uint64_t>()(mixed);
}

}  // namespace quenvar
