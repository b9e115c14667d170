#pragma once

#include "model/DatabaseCatalog.h"
#include "model/ProcessTable.h"
#include "model/SqlValues.h"

namespace qsim {

// The monitor's blocking query over sysprocesses and sysdatabases: every process that is blocked
// or blocks another, whose database exists and whose last batch began fewer than 10 calendar
// days ago; the latch variant also drops processes waiting on a latch (waittype >= 1024).
class BlockingQuery {
public:
    enum class Variant { All, IgnoreLatchWaits };

    static StatementResult Run(const ProcessTable& processes, const DatabaseCatalog& databases,
                               SimTime now, Variant variant);
    static std::vector<ColumnInfo> Columns();
};

}  // namespace qsim
