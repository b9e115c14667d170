/*
 * Dispatches one RPC call by its canonical procedure name. sp_executesql goes straight to
 * SimDatabase::ExecuteRpc. sp_prepare and sp_prepexec store the statement in the session's
 * PreparedStatements and return its handle as an output value. sp_execute and sp_prepexec re-issue
 * a stored statement as an sp_executesql call, and sp_unprepare removes it. Other names go to the
 * model unchanged, and each failure is written as a failed BatchReply in an ordinary RPC reply.
 */
#include "tds/RpcHandler.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

namespace qsim {
namespace {

std::string Lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}

// "[master].[dbo].[sp_executesql]" and "sys.sp_executesql" both name sp_executesql.
std::string CanonicalName(std::string_view name) {
    std::string result;
    for (const char c : name) {
        if (c != '[' && c != ']') {
            result += c;
        }
    }
    result = Lower(result);
    for (const std::string_view prefix :
         {"master.dbo.", "master..", "master.sys.", "sys.", "dbo."}) {
        if (result.starts_with(prefix)) {
            result.erase(0, prefix.size());
            break;
        }
    }
    return result;
}

// The leading parameters of these procedures are positional: SQL Server ignores the names
// clients give them (tedious sends "@statement" for sp_executesql's @stmt). They get their
// documented names so that the model can find them by name.
void NameLeadingParameters(const std::string& procedure, std::vector<RpcParameter>& params) {
    static const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> names = {
        {"sp_executesql", {"@stmt", "@params"}},
        {"sp_prepexec", {"@handle", "@params", "@stmt"}},
        {"sp_prepare", {"@handle", "@params", "@stmt", "@options"}},
        {"sp_execute", {"@handle"}},
        {"sp_unprepare", {"@handle"}},
    };
    for (const auto& [proc, list] : names) {
        if (proc == procedure) {
            // Only as many names as the client sent parameters are assigned; extra parameters and
            // procedures outside the table keep their names.
            for (size_t i = 0; i < list.size() && i < params.size(); ++i) {
                params[i].name = list[i];
            }
        }
    }
}

const RpcParameter* FindParameter(const std::vector<RpcParameter>& params, std::string_view name) {
    // Matches names case-insensitively; the first match wins.
    const std::string wanted = Lower(name);
    const auto it = std::find_if(params.begin(), params.end(),
                                 [&](const RpcParameter& p) { return Lower(p.name) == wanted; });
    return it == params.end() ? nullptr : &*it;
}

std::string TextOf(const RpcParameter* parameter) {
    if (parameter == nullptr) {
        return {};
    }
    // A missing parameter or a non-string value yields an empty string.
    const auto* text = std::get_if<std::string>(&parameter->value);
    return text ? *text : std::string();
}

BatchReply ErrorReply(int32_t number, uint8_t state, std::string text) {
    StatementResult statement;
    // The failed flag makes ReplyEncoder::Failed report the call as failed, giving return status
    // 1.
    statement.failed = true;
    statement.messages.push_back(SqlMessage{number, state, 16, std::move(text), {}, 1});
    BatchReply reply;
    reply.statements.push_back(std::move(statement));
    return reply;
}

BatchReply MissingParameter(const std::string& procedure, std::string_view parameter) {
    return ErrorReply(201, 4,
                      "Procedure or function '" + procedure + "' expects parameter '" +
                          std::string(parameter) + "', which was not supplied.");
}

BatchReply UnknownHandle(int64_t handle) {
    return ErrorReply(
        8179, 4, "Could not find prepared statement with handle " + std::to_string(handle) + ".");
}

std::optional<int32_t> HandleOf(const std::vector<RpcParameter>& params) {
    // Falls back to the first parameter when none is named @handle. Only integers within int32
    // range count, so 2147483648 yields nullopt and is reported as a missing @handle.
    const RpcParameter* handle = FindParameter(params, "@handle");
    if (handle == nullptr) {
        if (params.empty()) {
            return std::nullopt;
        }
        handle = &params.front();
    }
    if (const auto* number = std::get_if<int64_t>(&handle->value)) {
        if (*number >= INT32_MIN && *number <= INT32_MAX) {
            return static_cast<int32_t>(*number);
        }
    }
    return std::nullopt;
}

// Output parameters of a call that the simulator does not compute go back unchanged.
std::vector<OutputValue> EchoedOutputs(const std::vector<RpcParameter>& params, size_t first) {
    std::vector<OutputValue> outputs;
    for (size_t i = first; i < params.size(); ++i) {
        // Ordinals are positions in params: with first = 2, sp_executesql skips @stmt and @params,
        // and an output parameter at index 3 goes back with ordinal 3.
        if (params[i].output) {
            outputs.push_back({static_cast<uint16_t>(i), params[i].name, params[i].value});
        }
    }
    return outputs;
}

}  // namespace

BatchReply RpcHandler::ExecuteStatement(int16_t spid,
                                        const PreparedStatements::Statement& statement,
                                        std::vector<RpcParameter> arguments) {
    std::vector<RpcParameter> params;
    // The stored SQL and parameter list take the two leading positions, so the model sees the same
    // shape as a direct sp_executesql call.
    params.push_back(RpcParameter{"@stmt", statement.sql, false});
    params.push_back(RpcParameter{"@params", statement.parameterList, false});
    params.insert(params.end(), std::make_move_iterator(arguments.begin()),
                  std::make_move_iterator(arguments.end()));
    return database_.ExecuteRpc(spid, "sp_executesql", params, heldBack_);
}

void RpcHandler::Execute(int16_t spid, RpcCall call, TokenWriter& tokens) {
    const std::string procedure = CanonicalName(call.procedure);
    std::vector<RpcParameter>& params = call.parameters;
    // The handle goes back under the name the client gave it (FreeTDS gives none).
    const std::string handleName = params.empty() ? std::string() : params.front().name;
    NameLeadingParameters(procedure, params);

    if (procedure == "sp_executesql") {
        if (FindParameter(params, "@stmt") == nullptr) {
            ReplyEncoder::WriteRpc(tokens, MissingParameter(procedure, "@stmt"), {});
            return;
        }
        const BatchReply reply = database_.ExecuteRpc(spid, procedure, params, heldBack_);
        ReplyEncoder::WriteRpc(tokens, reply, EchoedOutputs(params, 2));
        return;
    }

    if (procedure == "sp_prepexec" || procedure == "sp_prepare") {
        const RpcParameter* stmt = FindParameter(params, "@stmt");
        if (stmt == nullptr || params.empty()) {
            ReplyEncoder::WriteRpc(tokens, MissingParameter(procedure, "@stmt"), {});
            return;
        }
        PreparedStatements::Statement statement{TextOf(stmt),
                                                TextOf(FindParameter(params, "@params"))};
        // The statement is copied into the store; the local copy is still used below to run
        // sp_prepexec.
        const auto handle = prepared_.Add(statement);
        if (!handle) {
            ReplyEncoder::WriteRpc(tokens,
                                   ErrorReply(8180, 1, "Statement(s) could not be prepared."), {});
            return;
        }
        // Ordinal 0 because the handle is the call's first parameter.
        const std::vector<OutputValue> outputs = {{0, handleName, int64_t{*handle}}};
        if (procedure == "sp_prepare") {
            // sp_prepare runs nothing: the reply is return status 0, the handle and DONEPROC.
            ReplyEncoder::WriteRpc(tokens, BatchReply{}, outputs);
            return;
        }
        // Arguments follow @handle, @params and @stmt; min guards short lists, so five parameters
        // give params[3] and params[4].
        const size_t firstArgument = std::min<size_t>(3, params.size());
        std::vector<RpcParameter> arguments(params.begin() + firstArgument, params.end());
        ReplyEncoder::WriteRpc(tokens, ExecuteStatement(spid, statement, std::move(arguments)),
                               outputs);
        return;
    }

    if (procedure == "sp_execute" || procedure == "sp_unprepare") {
        const auto handle = HandleOf(params);
        if (!handle) {
            ReplyEncoder::WriteRpc(tokens, MissingParameter(procedure, "@handle"), {});
            return;
        }
        const PreparedStatements::Statement* statement = prepared_.Find(*handle);
        if (statement == nullptr) {
            ReplyEncoder::WriteRpc(tokens, UnknownHandle(*handle), {});
            return;
        }
        if (procedure == "sp_unprepare") {
            prepared_.Remove(*handle);
            ReplyEncoder::WriteRpc(tokens, BatchReply{}, {});
            return;
        }
        // HandleOf only succeeds with at least one parameter, so skipping the handle here stays in
        // range.
        std::vector<RpcParameter> arguments(params.begin() + 1, params.end());
        ReplyEncoder::WriteRpc(tokens, ExecuteStatement(spid, *statement, std::move(arguments)),
                               {});
        return;
    }

    // The procedure goes to the model under the client's original spelling, not the canonical
    // name, and every output parameter is echoed from index 0.
    const BatchReply reply = database_.ExecuteRpc(spid, call.procedure, params, heldBack_);
    ReplyEncoder::WriteRpc(tokens, reply, EchoedOutputs(params, 0));
}

}  // namespace qsim
