/*
 * Reads the open query's remaining rows into a process list: the result's columns are located by
 * name once, then each row is read field by field through the column table. Columns marked
 * WhenPresent may be missing from the result; any other missing column raises.
 */
#include "engine/poll/ReadSnapshot.h"

#include <strings.h>

#include <vector>

#include "engine/process/FieldText.h"
#include "engine/process/ProcessColumns.h"
#include "engine/process/ProcessList.h"
#include "engine/sqlserver/SqlQuery.h"

namespace quenvar {

namespace {

// A column of the process row and where the result holds it.
struct ResultColumn {
    const TProcessColumn* column;
    int index;
};

// Names match case-insensitively and over their full length; -1 when the result lacks the column.
int FieldIndex(const TSqlQuery& query, std::string_view name) {
    for (int i = 0; i < query.FieldCount(); ++i)
        if (name.size() == query.FieldName(i).size() &&
            ::strncasecmp(query.FieldName(i).c_str(), name.data(), name.size()) == 0)
            return i;
    return -1;
}

std::vector<ResultColumn> ResultColumns(const TSqlQuery& query) {
    std::vector<ResultColumn> found;
    for (const TProcessColumn* column : ReadableProcessColumns()) {
        int index = FieldIndex(query, column->name);
        if (index < 0 && column->read == TColumnRead::WhenPresent)
            continue;
        if (index < 0)
            query.FieldByName(std::string(column->name));  // raises the missing-column error
        found.push_back({column, index});
    }
    return found;
}

void ReadField(const TSqlField& value, const TProcessColumn& column, TProcessItem& item) {
    using I = TProcessItem;
    // The member pointer's type picks the conversion; WholeSeconds columns lose their milliseconds
    // and columns with a cut length are cut and trimmed to it.
    std::visit(FieldVisitor{
                   [&](int32_t I::*field) { item.*field = value.AsInteger(); },
                   [&](int64_t I::*field) { item.*field = value.AsInt64(); },
                   [&](TDateTime I::*field) {
                       item.*field = column.read == TColumnRead::WholeSeconds
                                         ? StripMilliseconds(value.AsDateTime())
                                         : value.AsDateTime();
                   },
                   [&](std::string I::*field) {
                       item.*field = column.cutLength ? CutAndTrim(value.AsString(), column.cutLength)
                                                      : value.AsString();
                   },
                   [&](bool I::*field) { item.*field = value.AsBoolean(); },
               },
               column.field);
}

}  // namespace

void ReadSnapshot(TSqlQuery& query, TProcessList& list) {
    // Rows from the current position to the end; with none left nothing is appended.
    const int count = query.RecordCount() - query.RecNo();
    if (count <= 0)
        return;
    const std::vector<ResultColumn> columns = ResultColumns(query);
    // Reserves room for all appended rows at once.
    list.Reserve(list.Count() + count);
    for (int i = 0; i < count; ++i) {
        TProcessItem& item = list.Add();
        for (const ResultColumn& result : columns)
            ReadField(query.Fields(result.index), *result.column, item);
        // Advances after each row so the next iteration reads the next record.
        query.Next();
    }
}

}  // namespace quenvar
