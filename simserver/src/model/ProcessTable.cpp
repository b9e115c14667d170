/*
 * Stores the process rows in a map keyed by spid and keeps the blocking links consistent. When
 * rows leave through Remove or RemoveWhere, the remaining processes whose blocked field named them
 * are unblocked. Block and Unblock set or clear the lock-wait fields together. NextFreeSpid scans
 * the ordered keys for a gap at 51 or above, and AddSystemProcesses fills spids 1 to 20.
 */
#include "model/ProcessTable.h"

#include <limits>
#include <vector>

namespace qsim {

Process* ProcessTable::Find(int16_t spid) {
    const auto it = rows_.find(spid);
    return it == rows_.end() ? nullptr : &it->second;
}

const Process* ProcessTable::Find(int16_t spid) const {
    const auto it = rows_.find(spid);
    return it == rows_.end() ? nullptr : &it->second;
}

bool ProcessTable::Insert(const Process& process) {
    // emplace leaves an existing row untouched, so a taken spid returns false without replacing
    // anything.
    return rows_.emplace(process.spid, process).second;
}

bool ProcessTable::Remove(int16_t spid) {
    if (rows_.erase(spid) == 0) {
        return false;
    }
    // Every row is scanned because the blocked field is the only link to a blocker. A process
    // blocked on the removed spid runs on.
    for (auto& [id, process] : rows_) {
        if (process.blocked == spid) {
            Unblock(process);
        }
    }
    return true;
}

void ProcessTable::RemoveWhere(const std::function<bool(const Process&)>& predicate) {
    // There is one flag for each possible int16 value, indexed through uint16 so that negative
    // spids land in the upper half; for example, -1 maps to 65535.
    std::vector<bool> removed(std::numeric_limits<uint16_t>::max() + 1, false);
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (predicate(it->second)) {
            removed[static_cast<uint16_t>(it->first)] = true;
            it = rows_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [id, process] : rows_) {
        if (process.blocked > 0 && removed[static_cast<uint16_t>(process.blocked)]) {
            Unblock(process);
        }
    }
}

void ProcessTable::Block(Process& victim, int16_t blocker) {
    victim.blocked = blocker;
    victim.status = "suspended";
    victim.waittype = 5;
    victim.lastwaittype = "LCK_M_X";
}

// Only a suspended process becomes runnable, so any other status survives. lastwaittype is left to
// show the last wait.
void ProcessTable::Unblock(Process& victim) {
    victim.blocked = 0;
    victim.waittype = 0;
    if (victim.status == "suspended") {
        victim.status = "runnable";
    }
}

int16_t ProcessTable::NextFreeSpid(const std::set<int16_t>& reserved) const {
    // candidate is int32 so the loop can step past 32767 and end. The map iterator only moves
    // forward, so the scan takes one pass. With spids 51, 52 and 54 in use and 53 reserved, the
    // result is 55.
    int32_t candidate = kFirstUserSpid;
    for (auto it = rows_.lower_bound(kFirstUserSpid);
         candidate <= std::numeric_limits<int16_t>::max(); ++candidate) {
        while (it != rows_.end() && it->first < candidate) {
            ++it;
        }
        const auto spid = static_cast<int16_t>(candidate);
        if ((it == rows_.end() || it->first != spid) && reserved.count(spid) == 0) {
            return spid;
        }
    }
    return 0;
}

void ProcessTable::AddSystemProcesses(SimTime bootTime) {
    struct Background {
        const char* status;
        const char* cmd;
        const char* lastwaittype;
    };
    static constexpr Background kBackground[] = {
        {"background", "LOG WRITER", "LOGMGR_QUEUE"},
        {"background", "RECOVERY WRITER", "DIRTY_PAGE_POLL"},
        {"background", "LAZY WRITER", "LAZYWRITER_SLEEP"},
        {"background", "SIGNAL HANDLER", "KSOURCE_WAKEUP"},
        {"background", "LOCK MONITOR", "REQUEST_FOR_DEADLOCK_SEARCH"},
        {"sleeping", "TASK MANAGER", "SLEEP_TASK"},
        {"background", "XE TIMER", "XE_TIMER_EVENT"},
        {"background", "XE DISPATCHER", "XE_DISPATCHER_WAIT"},
        {"sleeping", "TASK MANAGER", "SLEEP_TASK"},
        {"background", "BRKR TASK", "BROKER_TRANSMITTER"},
        {"background", "CHECKPOINT", "CHECKPOINT_QUEUE"},
        {"background", "TRACE QUEUE TASK", "SQLTRACE_INCREMENTAL_FLUSH_SLEEP"},
        {"sleeping", "TASK MANAGER", "SLEEP_TASK"},
        {"background", "BRKR EVENT HNDLR", "BROKER_EVENTHANDLER"},
        {"background", "SYSTEM_HEALTH_MONITOR", "SP_SERVER_DIAGNOSTICS_SLEEP"},
        {"sleeping", "TASK MANAGER", "SLEEP_TASK"},
        {"background", "RESOURCE MONITOR", "RESOURCE_MONITOR"},
        {"background", "GHOST CLEANUP", "SLEEP_TASK"},
        {"sleeping", "TASK MANAGER", "SLEEP_TASK"},
        {"background", "UNKNOWN TOKEN", "HADR_FILESTREAM_IOMGR_IOCOMPLETION"},
    };
    int16_t spid = 1;
    for (const auto& background : kBackground) {
        Process process;
        process.spid = spid;
        // spid 1 gets kpid 4052 and spid 20 gets 5040, both within int16.
        process.kpid = static_cast<int16_t>(4000 + spid * 52);
        process.status = background.status;
        process.cmd = background.cmd;
        process.lastwaittype = background.lastwaittype;
        process.loginame = "sa";
        process.login_time = bootTime;
        process.last_batch = bootTime;
        process.system = true;
        process.inputEventType = "No Event";
        // emplace keeps any row already at one of these spids, so calling this on a filled table
        // does not overwrite it.
        rows_.emplace(spid, process);
        ++spid;
    }
}

}  // namespace qsim
