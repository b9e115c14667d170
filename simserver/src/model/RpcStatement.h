#pragma once

#include <string>
#include <vector>

#include "model/SimDatabase.h"

namespace qsim {

// What an RPC request asks for, as SQL text the statement executor runs: sp_executesql and
// sp_prepexec run their statement with the parameter values written in as literals; the other
// system procedures of prepared execution need no answer of their own.
struct RpcStatement {
    enum class Action { Execute, Nothing, Unsupported };

    Action action = Action::Unsupported;
    std::string sql;        // the statement to run (Execute)
    std::string inputText;      // the text of the request: the statement, or the procedure
    std::string procedureName;  // what DBCC INPUTBUFFER shows for this request (an RPC Event)

    static RpcStatement FromRequest(const std::string& procedure,
                                    const std::vector<RpcParameter>& parameters);
    // The value as a T-SQL literal: 42, N'text', NULL, '2024-01-02 10:00:00.000', 0x0A0B.
    static std::string Literal(const Value& value);
    // Writes each named value into the text wherever its name (@P1 ...) stands as a whole
    // word outside literals; names compare case-insensitively.
    static std::string Substitute(const std::string& sql,
                                  const std::vector<std::pair<std::string, Value>>& values);
};

}  // namespace qsim
