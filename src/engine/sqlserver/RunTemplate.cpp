/*
 * GetTemplate fills the query's SQL lines directly; when no template has that name, SetSQLText
 * puts the name there before Open.
 */
#include "engine/sqlserver/RunTemplate.h"

#include "engine/sqlserver/SqlQuery.h"
#include "engine/sqlserver/SqlTemplateStore.h"

namespace quenvar {

void RunTemplate(TSqlQuery& query, const std::string& name) {
    query.Close();
    if (!GetTemplate(name, query.SQL()))
        query.SetSQLText(name);
    query.Open();
}

}  // namespace quenvar
