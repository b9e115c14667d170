#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"

namespace quenvar {

// One process row of a blocking snapshot: a live poll's row, a history row or a grid row.
// Fields carry the names of the SQL columns; date-times are day numbers.
struct TProcessItem {
    int32_t dt = 0;    // duration of the blocked event, whole seconds
    TDateTime ct = 0;  // poll time by the server's clock, milliseconds zero
    std::string dbname;
    std::string blockname;  // "host (spid)" of the blocker; empty when not blocked
    int32_t spid = 0;
    int32_t kpid = 0;
    int32_t blocked = 0;
    int32_t cpu = 0;
    int64_t physical_io = 0;  // bigint on SQL Server: a busy session passes 2^31
    int32_t memusage = 0;
    TDateTime login_time = 0;
    TDateTime last_batch = 0;  // with spid, identifies a blocked event from poll to poll
    TDateTime firstseen = 0;   // local time this monitor first saw the event; not stored
    std::string status;
    std::string hostname;
    std::string cmd;
    std::string nt_domain;
    std::string nt_username;
    std::string loginame;
    std::string program_name;
    std::string sqlcommand;
    bool newevent = false;     // first poll of a blocking episode
    bool newblocking = false;  // a blocked event not seen in the previous poll

    void Assign(const TProcessItem& source) { *this = source; }
    bool operator==(const TProcessItem&) const = default;
};

// The ordered, owning list of a snapshot's records. Copying is a deep copy.
class TProcessList {
public:
    // Appends an empty record and returns it; the reference is valid until the next Add or Clear.
    TProcessItem& Add() { return items_.emplace_back(); }
    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    TProcessItem& Items(int index) { return items_.at(static_cast<size_t>(index)); }
    const TProcessItem& Items(int index) const { return items_.at(static_cast<size_t>(index)); }
    void Clear() { items_.clear(); }
    void Assign(const TProcessList& source) { items_ = source.items_; }
    void Reserve(int count) { items_.reserve(static_cast<size_t>(count)); }

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    bool operator==(const TProcessList&) const = default;

private:
    std::vector<TProcessItem> items_;
};

}  // namespace quenvar
