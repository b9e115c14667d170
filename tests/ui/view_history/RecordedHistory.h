#pragma once

#include <string>

#include "TempProfile.h"
#include "engine/history/TraceInfo.h"
#include "engine/process/ProcessList.h"
#include "platform/DateTime.h"

namespace quenvar::test {

// A history file in a temporary profile, written poll by poll through the monitor's writer, and
// a second object on the same file for the page to read through, as the view has.
class RecordedHistory {
    TempProfile profile_;  // first: the files live in it until the writer and the view are closed

public:
    RecordedHistory() {
        writer.Open(Path());
        view.Open(Path());
    }

    std::string Path() const { return profile_.DataHome() + "/server.data"; }

    // One poll finding count processes with spids from firstSpid on (0: blocking has ended).
    void Poll(int count, TDateTime pollTime, int firstSpid = 51) {
        TProcessList current;
        for (int i = 0; i < count; ++i) {
            TProcessItem& item = current.Add();
            item.spid = firstSpid + i;
            item.blocked = i == 0 ? 0 : firstSpid;
            item.blockname = i == 0 ? "" : "app01 (" + std::to_string(firstSpid) + ")";
            item.login_time = pollTime - 0.25;
            item.last_batch = pollTime - 0.001;
            item.status = i == 0 ? "sleeping" : "suspended";
            item.cmd = i == 0 ? "AWAITING COMMAND" : "UPDATE";
            item.nt_username = "svc_billing";
            item.ct = pollTime;
            item.dt = 7 * i;
            item.hostname = "app01";
            item.program_name = "Billing";
            item.dbname = "sales";
            item.sqlcommand = "update accounts set balance = 0 where id = " + std::to_string(i);
        }
        writer.WriteSnapshot(previous_, current, pollTime);
        previous_ = std::move(current);
    }

    // count processes from begin to end, then no blocking.
    void Interval(int count, TDateTime begin, TDateTime end, int firstSpid = 51) {
        Poll(count, begin, firstSpid);
        Poll(0, end);
    }

    TTraceInfo writer;
    TTraceInfo view;

private:
    TProcessList previous_;
};

// 2024-03-day hh:mm:ss
inline TDateTime At(int day, int hour, int minute, int second, int millisecond = 0) {
    return EncodeDateTime({2024, 3, day, hour, minute, second, millisecond});
}

}  // namespace quenvar::test
