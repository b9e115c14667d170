#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/SimDatabase.h"
#include "model/SimModel.h"
#include "model/SqlValues.h"
#include "model/StatementRecognizer.h"

namespace qsim {

// Runs the requests of one client session against the model. The caller holds the model's
// lock for the whole request. Sessions that a KILL ended are collected in endedSessions: the
// caller tells the protocol layer after releasing the lock.
class StatementExecutor {
public:
    // heldBack: the reply is held back after the request (fault delay); the session then stays
    // "running" its command until FinishRequest.
    StatementExecutor(SimModel& model, int16_t spid, std::vector<SessionRef>& endedSessions,
                      bool heldBack = false);

    // The session's request is over: it sleeps, awaiting the next command.
    static void FinishRequest(SimModel& model, const SessionRef& session);

    // A language batch: the whole text when it is one known statement, otherwise statement by
    // statement.
    BatchReply ExecuteBatch(const std::string& sql);
    // An RPC request (sp_executesql, sp_prepexec, ... or a procedure by name).
    BatchReply ExecuteRpc(const std::string& procedure, const std::vector<RpcParameter>& params);

private:
    void BeginRequest(const std::string& inputText, const char* eventType, int16_t parameters,
                      const std::string& command);
    void EndRequest();
    void RunText(const std::string& sql, BatchReply& reply, int depth);
    StatementResult RunStatement(const std::string& sql, int depth, BatchReply& reply);
    StatementResult RunRecognized(const RecognizedStatement& statement);
    StatementResult RunTemplate(StatementTemplate id);
    StatementResult InputBuffer(int64_t spid, bool noInfoMessages);
    StatementResult Kill(int64_t spid);
    StatementResult Use(const std::string& name);
    StatementResult Transaction(const RecognizedStatement& statement);
    StatementResult ScalarSelect(const std::vector<SelectItem>& items);
    Value SelectValue(const SelectItem& item, ColumnInfo& column);

    const std::string& LoginName() const;
    bool IsSysadmin() const;

    SimModel& model_;
    int16_t spid_;
    std::vector<SessionRef>& endedSessions_;
    bool heldBack_;
};

}  // namespace qsim
