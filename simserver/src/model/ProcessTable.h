#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>

#include "model/Process.h"

namespace qsim {

// master.dbo.sysprocesses: the processes by spid, in spid order. Not synchronised: the owner
// locks.
class ProcessTable {
public:
    static constexpr int16_t kFirstUserSpid = 51;
    static constexpr int16_t kLastSystemSpid = 50;

    const std::map<int16_t, Process>& Rows() const { return rows_; }
    std::size_t Size() const { return rows_.size(); }
    Process* Find(int16_t spid);
    const Process* Find(int16_t spid) const;

    // Adds the process; false when its spid is taken.
    bool Insert(const Process& process);
    // The process ends: the processes it blocked are unblocked. False when there is none.
    bool Remove(int16_t spid);
    // Removes every process the predicate selects, then unblocks their victims.
    void RemoveWhere(const std::function<bool(const Process&)>& predicate);

    // spid waits on blocker's lock: status "suspended", waittype LCK_M_X.
    void Block(Process& victim, int16_t blocker);
    // The wait is over: the process runs on.
    static void Unblock(Process& victim);

    // The lowest spid >= 51 that is neither used nor reserved; 0 when none is left.
    int16_t NextFreeSpid(const std::set<int16_t>& reserved) const;

    // The server's own background processes (spids 1 to 20), started at bootTime.
    void AddSystemProcesses(SimTime bootTime);

private:
    std::map<int16_t, Process> rows_;
};

}  // namespace qsim
