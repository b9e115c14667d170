/*
 * Runs SQL batches and RPC requests for one session against the shared SimModel and builds the
 * reply. ExecuteBatch and ExecuteRpc bracket the work with BeginRequest and EndRequest, which set
 * the session's process row (status, cmd, input buffer) as others see it. RunText first tries the
 * whole text as one template; otherwise it splits the text and passes each piece to RunStatement.
 * RunStatement tries a pending error, a template, a nested sp_executesql text and then the
 * recognizer. KILL removes processes from the table and adds killed client sessions to the
 * caller-owned endedSessions_ list.
 */
#include "model/StatementExecutor.h"

#include "model/BlockingQuery.h"
#include "model/RpcStatement.h"
#include "model/SqlCursor.h"
#include "model/SqlText.h"
#include "model/SystemQueries.h"
#include "model/Text.h"

namespace qsim {
namespace {

// Limits how deep sp_executesql texts are unwrapped. At depth 4 a further sp_executesql call is
// not expanded and goes to the recognizer instead.
constexpr int kMaxNesting = 4;
// DBCC INPUTBUFFER's EventInfo is nvarchar(4000): longer texts are cut.
constexpr std::size_t kEventInfoLength = 4000;
// Bytes of the statement text quoted in the unsupported-statement message.
constexpr std::size_t kUnsupportedTextLength = 200;

StatementResult Failure(SqlMessage message) {
    StatementResult result;
    result.failed = true;
    result.messages.push_back(std::move(message));
    return result;
}

StatementResult Failure(int32_t number, uint8_t severity, const std::string& text) {
    return Failure(SqlMessage{number, 1, severity, text, "", 1});
}

StatementResult Unsupported(const std::string& what) {
    std::string shown = TrimSpace(what);
    if (shown.size() > kUnsupportedTextLength) {
        shown.resize(kUnsupportedTextLength);
        // Do not leave half a UTF-8 character at the end.
        while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80) {
            shown.pop_back();
        }
        if (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0x80) != 0) {
            shown.pop_back();
        }
    }
    // Number 50000 at severity 16, so the statement counts as failed.
    return Failure(50000, 16, "quenvar-simserver does not support the statement: " + shown);
}

StatementResult OneValue(ColumnInfo column, Value value) {
    StatementResult result;
    result.rowCount = 1;
    // A single-column, single-row set with rowCount 1.
    result.resultSet = ResultSet{{std::move(column)}, {{std::move(value)}}};
    return result;
}

StatementResult NoResult() {
    // An empty result: RunText leaves such results out of the reply unless nothing else is there.
    return StatementResult{};
}

// The statement of "EXEC sp_executesql N'...'[, parameters]"; parameters are not supported.
std::optional<std::string> ExecuteSqlText(const std::string& normalized) {
    // Works on normalized text, so keywords are lower case and separated by single blanks; the N
    // prefix is lower-cased too.
    SqlCursor cursor(normalized);
    if (!(cursor.Take("exec ") || cursor.Take("execute ")) || !cursor.Take("sp_executesql ")) {
        return std::nullopt;
    }
    cursor.Take("n");
    auto statement = cursor.TakeQuoted();
    // A comma with parameters after the literal leaves text unread, so the call is not treated as
    // sp_executesql. TakeQuoted has already turned '' back into ', giving the inner statement as
    // written.
    return statement && cursor.AtEnd() ? statement : std::nullopt;
}

// The first kEventInfoLength UTF-16 code units of a UTF-8 text, never half a character.
std::string EventInfoText(const std::string& text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Byte length of the UTF-8 sequence, judged from its lead byte.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::size_t needed = length == 4 ? 2 : 1;  // beyond the BMP: a surrogate pair
        // Stops before any character that would pass the limit. 3999 ASCII characters followed by
        // a 4-byte character make 4001 units, so only the 3999 are kept.
        if (units + needed > kEventInfoLength) {
            return text.substr(0, i);
        }
        units += needed;
        i += length;
    }
    return text;
}

// What sysprocesses.cmd shows while a request runs: from its first statement's keyword.
std::string CommandName(const std::string& sql) {
    for (const std::string& piece : SplitBatch(sql)) {
        const std::string normalized = NormalizeSql(piece);
        const std::string word = normalized.substr(0, normalized.find_first_of(" (;"));
        // SET and DECLARE pieces are skipped, so the first real statement names the command. The
        // word ends at a blank, '(' or ';'.
        if (word.empty() || word == "set" || word == "declare") {
            continue;
        }
        static const std::pair<const char*, const char*> kNames[] = {
            {"select", "SELECT"},
            {"insert", "INSERT"},
            {"update", "UPDATE"},
            {"delete", "DELETE"},
            {"dbcc", "DBCC"},
            {"kill", "KILL"},
            {"exec", "EXECUTE"},
            {"execute", "EXECUTE"},
            {"use", "USE"},
            {"begin", "BEGIN TRANSACTION"},
            {"commit", "COMMIT TRANSACTION"},
            {"rollback", "ROLLBACK TRANSACTION"},
            {"if", "COND"},
            {"create", "CREATE TABLE"},
            {"waitfor", "WAITFOR"},
        };
        for (const auto& [keyword, name] : kNames) {
            if (word == keyword) {
                return name;
            }
        }
        // Any other first word is reported as SELECT.
        return "SELECT";
    }
    // Reached when every piece is SET, DECLARE or empty, as in "SET NOCOUNT ON".
    return "SET OPTION ON";
}

}  // namespace

StatementExecutor::StatementExecutor(SimModel& model, int16_t spid,
                                     std::vector<SessionRef>& endedSessions, bool heldBack)
    : model_(model), spid_(spid), endedSessions_(endedSessions), heldBack_(heldBack) {}

void StatementExecutor::FinishRequest(SimModel& model, const SessionRef& session) {
    Process* self = model.processes.Find(session.spid);
    // The token check makes the call do nothing when the session has ended and its spid now
    // belongs to a different session. It also does nothing when the process is not a client
    // session.
    if (self == nullptr || !self->session || self->sessionToken != session.token) {
        return;
    }
    // A process made to wait (blocked non-zero) keeps its status; only cmd changes.
    if (self->blocked == 0) {
        self->status = "sleeping";
    }
    self->cmd = "AWAITING COMMAND";
}

BatchReply StatementExecutor::ExecuteBatch(const std::string& sql) {
    ++model_.stats.batches;
    // The process row is updated before any statement runs, so DBCC INPUTBUFFER or a blocking
    // query in this same batch sees this batch.
    BeginRequest(sql, "Language Event", 0, CommandName(sql));
    BatchReply reply;
    RunText(sql, reply, 0);
    EndRequest();
    return reply;
}

BatchReply StatementExecutor::ExecuteRpc(const std::string& procedure,
                                         const std::vector<RpcParameter>& params) {
    ++model_.stats.rpcs;
    const RpcStatement call = RpcStatement::FromRequest(procedure, params);
    // DBCC INPUTBUFFER shows only the procedure's name for an RPC, as SQL Server documents.
    BeginRequest(call.procedureName, "RPC Event", static_cast<int16_t>(params.size()),
                 call.action == RpcStatement::Action::Execute ? CommandName(call.sql)
                                                              : "EXECUTE");
    BatchReply reply;
    // Execute runs the procedure's SQL form, Nothing answers with one empty result, and
    // Unsupported fails with the request's text.
    switch (call.action) {
        case RpcStatement::Action::Execute:
            RunText(call.sql, reply, 0);
            break;
        case RpcStatement::Action::Nothing:
            reply.statements.push_back(NoResult());
            break;
        case RpcStatement::Action::Unsupported:
            reply.statements.push_back(Unsupported(call.inputText));
            break;
    }
    EndRequest();
    return reply;
}

void StatementExecutor::BeginRequest(const std::string& inputText, const char* eventType,
                                     int16_t parameters, const std::string& command) {
    Process* self = model_.processes.Find(spid_);
    // There is no row for this spid (it may have been killed), so there is nothing to record.
    if (self == nullptr) {
        return;
    }
    // A session the control protocol made wait keeps waiting while it answers.
    if (self->blocked == 0) {
        self->status = "runnable";
    }
    // last_batch is the request's start time on the simulated clock.
    self->last_batch = model_.clock.Now();
    self->inputbuffer = inputText;
    self->inputEventType = eventType;
    self->inputParameters = parameters;
    // cmd is changed only for client sessions, so system processes keep their own.
    if (self->session) {
        self->cmd = command;
    }
}

void StatementExecutor::EndRequest() {
    Process* self = model_.processes.Find(spid_);
    if (self == nullptr) {
        return;
    }
    if (heldBack_) {
        // The reply is held back: to everyone who looks, the request still runs.
        if (self->blocked == 0) {
            self->status = "running";
        }
        return;
    }
    if (self->blocked == 0) {
        self->status = "sleeping";
    }
    if (self->session) {
        self->cmd = "AWAITING COMMAND";
    }
}

void StatementExecutor::RunText(const std::string& sql, BatchReply& reply, int depth) {
    const std::string whole = NormalizeSql(sql);
    // The whole text is tried as one template first, so a known multi-statement query is not split
    // into pieces.
    if (MatchTemplate(whole)) {
        reply.statements.push_back(RunStatement(sql, depth, reply));
        return;
    }
    for (const std::string& piece : SplitBatch(sql)) {
        StatementResult result = RunStatement(piece, depth, reply);
        // Statements without any outcome (SET, BEGIN TRAN ...) need no reply of their own.
        if (result.resultSet || result.rowCount || !result.messages.empty() || result.failed) {
            reply.statements.push_back(std::move(result));
        }
    }
    // Every reply carries at least one statement, even for a batch made only of SET statements.
    if (reply.statements.empty()) {
        reply.statements.push_back(NoResult());
    }
}

StatementResult StatementExecutor::RunStatement(const std::string& sql, int depth,
                                                BatchReply& reply) {
    // A pending statement error from model_.faults replaces this statement's result before
    // anything else is tried.
    if (auto error = model_.faults.TakeStatementError()) {
        return Failure(*error);
    }
    const std::string normalized = NormalizeSql(sql);
    // Templates are matched on the normalized piece, so case, comments and spacing do not matter.
    if (const auto templateId = MatchTemplate(normalized)) {
        return RunTemplate(*templateId);
    }
    if (const auto inner = ExecuteSqlText(normalized); inner && depth < kMaxNesting) {
        BatchReply nested;
        RunText(*inner, nested, depth + 1);
        // All but the last statement of the nested text go into the reply on their own.
        for (std::size_t i = 0; i + 1 < nested.statements.size(); ++i) {
            reply.statements.push_back(std::move(nested.statements[i]));
        }
        // The last nested result stands as this statement's own, placed after the earlier ones
        // already pushed.
        return nested.statements.empty() ? NoResult() : std::move(nested.statements.back());
    }
    RecognizedStatement statement = StatementRecognizer::Recognize(normalized);
    if (statement.kind == StatementKind::Unsupported) {
        return Unsupported(sql);
    }
    if (statement.kind == StatementKind::Use) {
        // The name as written, for the messages.
        const std::string written = TrimSpace(TrimSpace(sql).substr(3));
        if (EqualsIgnoreCase(written, statement.name) ||
            EqualsIgnoreCase(written, "[" + statement.name + "]")) {
            statement.name =
                written.front() == '[' ? written.substr(1, written.size() - 2) : written;
        }
    }
    return RunRecognized(statement);
}

StatementResult StatementExecutor::RunRecognized(const RecognizedStatement& statement) {
    switch (statement.kind) {
        case StatementKind::Template:
            return RunTemplate(statement.templateId);
        case StatementKind::InputBuffer:
            return InputBuffer(statement.number, statement.noInfoMessages);
        case StatementKind::Kill:
            return Kill(statement.number);
        case StatementKind::Set:
            // SET has no outcome, so RunText leaves it out of the reply.
            return NoResult();
        case StatementKind::Use:
            return Use(statement.name);
        case StatementKind::BeginTran:
        case StatementKind::CommitTran:
        case StatementKind::RollbackTran:
            return Transaction(statement);
        case StatementKind::ScalarSelect:
            return ScalarSelect(statement.items);
        case StatementKind::Unsupported:
            break;
    }
    return NoResult();
}

StatementResult StatementExecutor::RunTemplate(StatementTemplate id) {
    const ServerIdentity& identity = model_.identity;
    switch (id) {
        case StatementTemplate::IsAdminMember:
            return OneValue({"", ColumnType::Int, 0, true}, int64_t{IsSysadmin() ? 1 : 0});
        case StatementTemplate::ProductVersion:
        case StatementTemplate::EngineEdition:
        case StatementTemplate::MachineName:
        case StatementTemplate::IsClustered: {
            static const char* const kProperty[] = {"ProductVersion", "EngineEdition",
                                                    "MachineName", "IsClustered"};
            // Maps the four templates onto the property names, in kProperty's order.
            const auto index = id == StatementTemplate::ProductVersion  ? 0
                               : id == StatementTemplate::EngineEdition ? 1
                               : id == StatementTemplate::MachineName   ? 2
                                                                        : 3;
            return OneValue({"", ColumnType::SqlVariant, 8016, true},
                            SystemQueries::ServerProperty(identity, kProperty[index]));
        }
        case StatementTemplate::Collation:
            return SystemQueries::Collation(identity);
        case StatementTemplate::Platform:
            return SystemQueries::Platform(identity);
        case StatementTemplate::TimeZone:
            return SystemQueries::TimeZone(model_.clock.Now(), model_.clock.UtcNow());
        case StatementTemplate::SQLServerDirectory:
            return SystemQueries::ServerDirectory();
        case StatementTemplate::DatabaseInfo:
            return SystemQueries::DatabaseInfo(model_.databases, identity);
        case StatementTemplate::DataSize:
            return SystemQueries::DataSize(model_.databases, IsSysadmin());
        case StatementTemplate::LogSize:
            return SystemQueries::LogSpace(model_.databases);
        case StatementTemplate::DistributionDB:
            return SystemQueries::DistributionDatabase();
        case StatementTemplate::GetLoginName:
            return OneValue({"", ColumnType::NVarChar, 128, true}, LoginName());
        case StatementTemplate::GetDateTime:
            ++model_.stats.getdate;
            return OneValue({"ct", ColumnType::DateTime, 0, false},
                            ToSqlDateTime(model_.clock.Now()));
        case StatementTemplate::GetProcessBlocking:
        case StatementTemplate::GetProcessBlocking_IL:
            ++model_.stats.blocking;
            // The plain template reports all waits; the _IL variant ignores latch waits.
            return BlockingQuery::Run(model_.processes, model_.databases, model_.clock.Now(),
                                      id == StatementTemplate::GetProcessBlocking
                                          ? BlockingQuery::Variant::All
                                          : BlockingQuery::Variant::IgnoreLatchWaits);
    }
    return NoResult();
}

StatementResult StatementExecutor::InputBuffer(int64_t spid, bool noInfoMessages) {
    ++model_.stats.inputbuffer;
    const Process* process =
        spid <= INT16_MAX ? model_.processes.Find(static_cast<int16_t>(spid)) : nullptr;
    if (process == nullptr) {
        return Failure(7940, 16, "Invalid SPID " + std::to_string(spid) + " specified.");
    }
    StatementResult result;
    result.rowCount = 1;
    result.resultSet = ResultSet{
        {
            {"EventType", ColumnType::NVarChar, 30, true},
            {"Parameters", ColumnType::SmallInt, 0, true},
            {"EventInfo", ColumnType::NVarChar, kEventInfoLength, true},
        },
        {{process->inputEventType, int64_t{process->inputParameters},
          EventInfoText(process->inputbuffer)}}};
    // The DBCC-completed info message is added unless the statement asked for no info messages.
    if (!noInfoMessages) {
        result.messages.push_back(SystemQueries::DbccCompleted());
    }
    return result;
}

StatementResult StatementExecutor::Kill(int64_t spid) {
    ++model_.stats.kill;
    // Checks run in this order, with permission first. A non-sysadmin gets error 6102 even for its
    // own spid or an unknown one.
    if (!IsSysadmin()) {
        return Failure(6102, 14, "User does not have permission to use the KILL statement.");
    }
    if (spid == spid_) {
        return Failure(6104, 16, "Cannot use KILL to kill your own process.");
    }
    if (spid <= ProcessTable::kLastSystemSpid) {
        return Failure(6107, 16, "Only user processes can be killed.");
    }
    const Process* process =
        spid <= INT16_MAX ? model_.processes.Find(static_cast<int16_t>(spid)) : nullptr;
    if (process == nullptr) {
        return Failure(6106, 16,
                       "Process ID " + std::to_string(spid) + " is not an active process ID.");
    }
    // Token and session flag are copied before Remove, after which the process pointer must not be
    // used.
    const SessionRef session{static_cast<int16_t>(spid), process->sessionToken};
    const bool isSession = process->session;
    model_.processes.Remove(static_cast<int16_t>(spid));
    // Only client sessions are added to endedSessions_.
    if (isSession) {
        endedSessions_.push_back(session);
    }
    return NoResult();
}

StatementResult StatementExecutor::Use(const std::string& name) {
    const Database* database = model_.databases.FindByName(name);
    if (database == nullptr) {
        return Failure(911, 16,
                       "Database '" + name +
                           "' does not exist. Make sure that the name is entered correctly.");
    }
    if (Process* self = model_.processes.Find(spid_)) {
        // The database changes only for this session's own process row. If that row is gone, the
        // message is still sent.
        self->dbid = database->dbid;
    }
    StatementResult result;
    result.messages.push_back(
        {5701, 2, 0, "Changed database context to '" + database->name + "'.", "", 1});
    return result;
}

StatementResult StatementExecutor::Transaction(const RecognizedStatement& statement) {
    Process* self = model_.processes.Find(spid_);
    if (self == nullptr) {
        return NoResult();
    }
    if (statement.kind == StatementKind::BeginTran) {
        ++self->open_tran;
        return NoResult();
    }
    if (self->open_tran == 0) {
        // With no open transaction, a COMMIT or ROLLBACK flagged onlyInTransaction does nothing
        // instead of failing.
        if (statement.onlyInTransaction) {
            return NoResult();
        }
        if (statement.kind == StatementKind::CommitTran) {
            return Failure(3902, 16,
                           "The COMMIT TRANSACTION request has no corresponding BEGIN "
                           "TRANSACTION.");
        }
        return Failure(3903, 16,
                       "The ROLLBACK TRANSACTION request has no corresponding BEGIN "
                       "TRANSACTION.");
    }
    // COMMIT closes one level and ROLLBACK closes all. With open_tran 2, COMMIT leaves 1 and
    // ROLLBACK leaves 0.
    self->open_tran = statement.kind == StatementKind::CommitTran
                          ? static_cast<int16_t>(self->open_tran - 1)
                          : int16_t{0};
    return NoResult();
}

StatementResult StatementExecutor::ScalarSelect(const std::vector<SelectItem>& items) {
    StatementResult result;
    ResultSet& set = result.resultSet.emplace();
    std::vector<Value> row;
    // Columns follow the items' order. SelectValue sets each column's type, length and nullability
    // as it computes the value.
    for (const SelectItem& item : items) {
        ColumnInfo column;
        column.name = item.alias;
        row.push_back(SelectValue(item, column));
        set.columns.push_back(column);
    }
    set.rows.push_back(std::move(row));
    result.rowCount = 1;
    return result;
}

Value StatementExecutor::SelectValue(const SelectItem& item, ColumnInfo& column) {
    using Kind = SelectItem::Kind;
    const Process* self = model_.processes.Find(spid_);
    switch (item.kind) {
        case Kind::Integer:
            column.type = ColumnType::Int;
            // Literals outside the int range become bigint: 3000000000 gives a BigInt column.
            if (item.number > INT32_MAX || item.number < INT32_MIN) {
                column.type = ColumnType::BigInt;
            }
            column.nullable = false;
            return item.number;
        case Kind::Text:
            column.type = ColumnType::VarChar;
            // The length is the text's byte count, at least 1, so '' gives varchar(1).
            column.length = static_cast<uint32_t>(std::max<std::size_t>(1, item.text.size()));
            column.nullable = false;
            return item.text;
        case Kind::UnicodeText:
            column.type = ColumnType::NVarChar;
            // The nvarchar length counts characters, not UTF-8 bytes.
            column.length = static_cast<uint32_t>(std::max<std::size_t>(1, Utf8Length(item.text)));
            column.nullable = false;
            return item.text;
        case Kind::Null:
            // An untyped NULL is reported as a nullable int column.
            column.type = ColumnType::Int;
            return std::monostate{};
        case Kind::Version:
            column.type = ColumnType::NVarChar;
            column.length = 300;
            return model_.identity.VersionText();
        case Kind::Spid:
            column.type = ColumnType::SmallInt;
            return int64_t{spid_};
        case Kind::ServerName:
            column.type = ColumnType::NVarChar;
            column.length = 128;
            return model_.identity.machineName;
        case Kind::TranCount:
            column.type = ColumnType::Int;
            // A missing process row reads as no open transaction.
            return int64_t{self != nullptr ? self->open_tran : 0};
        case Kind::GetDate:
            column.type = ColumnType::DateTime;
            column.nullable = false;
            return ToSqlDateTime(model_.clock.Now());
        case Kind::GetUtcDate:
            column.type = ColumnType::DateTime;
            column.nullable = false;
            return ToSqlDateTime(model_.clock.UtcNow());
        case Kind::LoginName:
            column.type = ColumnType::NVarChar;
            column.length = 128;
            return LoginName();
        case Kind::DatabaseName: {
            column.type = ColumnType::NVarChar;
            column.length = 128;
            const Database* database =
                self != nullptr ? model_.databases.FindById(self->dbid) : nullptr;
            // NULL when the process or its database is gone.
            return database != nullptr ? Value{database->name} : Value{std::monostate{}};
        }
        case Kind::ServerRole: {
            column.type = ColumnType::Int;
            static const char* const kRoles[] = {"sysadmin",     "serveradmin", "securityadmin",
                                                 "processadmin", "setupadmin",  "bulkadmin",
                                                 "diskadmin",    "dbcreator"};
            const std::string role = LowerAscii(item.text);
            // public is 1 for every login, and the fixed roles are 1 only for a sysadmin login.
            // Unknown role names give NULL.
            if (role == "public") {
                return int64_t{1};
            }
            for (const char* known : kRoles) {
                if (role == known) {
                    return int64_t{IsSysadmin() ? 1 : 0};
                }
            }
            return std::monostate{};
        }
        case Kind::ServerProperty:
            column.type = ColumnType::SqlVariant;
            column.length = 8016;
            return SystemQueries::ServerProperty(model_.identity, item.text);
    }
    return std::monostate{};
}

const std::string& StatementExecutor::LoginName() const {
    // The static empty name keeps the returned reference valid when the process is missing. The
    // other reference lives only as long as the process row.
    static const std::string kNone;
    const Process* self = model_.processes.Find(spid_);
    return self != nullptr ? self->loginame : kNone;
}

bool StatementExecutor::IsSysadmin() const {
    const SqlLogin* login = model_.logins.Find(LoginName());
    // A missing process row or an unknown login means not sysadmin.
    return login != nullptr && login->sysadmin;
}

}  // namespace qsim
