#include "engine/poll/ReadSnapshot.h"

#include "engine/process/ProcessList.h"
#include "engine/sqlserver/SqlQuery.h"

namespace quenvar {

void ReadSnapshot(TSqlQuery& query, TProcessList& list) {
    const int count = query.RecordCount() - query.RecNo();
    const bool hasCommand = query.HasField("sqlcommand");
    list.Reserve(list.Count() + count);
    for (int i = 0; i < count; ++i) {
        TProcessItem& item = list.Add();
        item.dt = query.FieldByName("dt").AsInteger();
        item.ct = StripMilliseconds(query.FieldByName("ct").AsDateTime());
        item.dbname = query.FieldByName("dbname").AsString();
        item.blockname = query.FieldByName("blockname").AsString();
        item.spid = query.FieldByName("spid").AsInteger();
        item.kpid = query.FieldByName("kpid").AsInteger();
        item.blocked = query.FieldByName("blocked").AsInteger();
        item.cpu = query.FieldByName("cpu").AsInteger();
        item.physical_io = query.FieldByName("physical_io").AsInt64();
        item.memusage = query.FieldByName("memusage").AsInteger();
        item.login_time = query.FieldByName("login_time").AsDateTime();
        item.last_batch = query.FieldByName("last_batch").AsDateTime();
        item.status = query.FieldByName("status").AsString();
        item.hostname = query.FieldByName("hostname").AsString();
        item.cmd = query.FieldByName("cmd").AsString();
        item.nt_domain = query.FieldByName("nt_domain").AsString();
        item.nt_username = query.FieldByName("nt_username").AsString();
        item.loginame = query.FieldByName("loginame").AsString();
        item.program_name = query.FieldByName("program_name").AsString();
        if (hasCommand)
            item.sqlcommand = query.FieldByName("sqlcommand").AsString();
        query.Next();
    }
}

}  // namespace quenvar
