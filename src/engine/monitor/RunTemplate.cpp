/*
 * Runs the query on the named SQL template; when GetTemplate finds none, the name itself becomes
 * the statement text.
 */
#include "engine/monitor/RunTemplate.h"

#include "engine/monitor/SqlQuery.h"
#include "engine/monitor/SqlTemplateStore.h"

namespace quenvar {

void RunTemplate(TSqlQuery& query, const std::string& name) {
    query.Close();
    if (!GetTemplate(name, query.SQL()))
        query.SetSQLText(name);
    query.Open();
}

}  // namespace quenvar
