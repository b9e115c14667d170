/*
 * Turns a BatchReply into TDS tokens through TokenWriter. WriteStatementBody writes one
 * statement's result set and messages and works out the DONE status and row count. WriteBatch
 * closes statements with DONE. WriteRpc closes them with DONEINPROC, then adds RETURNSTATUS, one
 * RETURNVALUE per output and a final DONEPROC.
 */
#include "tds/ReplyEncoder.h"

#include <algorithm>

#include "tds/ColumnEncoder.h"

namespace qsim {
namespace {

constexpr uint16_t kSelectCommand = 0xC1;
constexpr uint16_t kNullableFlag = 0x0001;

// Messages of severity 10 or less do not mark a statement failed; severity 11 or more does, even
// without the failed flag.
bool StatementFailed(const StatementResult& statement) {
    return statement.failed || std::any_of(statement.messages.begin(), statement.messages.end(),
                                           [](const SqlMessage& m) { return m.severity > 10; });
}

// Writes a statement's rows and messages; returns the status of its DONE token and sets the
// row count it reports.
uint16_t WriteStatementBody(TokenWriter& tokens, const StatementResult& statement,
                            uint64_t& rowCount) {
    uint16_t status = DoneStatus::Final;
    rowCount = 0;
    // A result set with no columns writes no COLMETADATA and falls through to the rowCount branch,
    // as if there were none.
    if (statement.resultSet && !statement.resultSet->columns.empty()) {
        ReplyEncoder::WriteResultSet(tokens, *statement.resultSet);
        status |= DoneStatus::Count;
        rowCount = statement.resultSet->rows.size();
    } else if (statement.rowCount) {
        status |= DoneStatus::Count;
        // Negative counts clamp to zero: -1 is reported as 0 with the Count bit still set.
        rowCount = static_cast<uint64_t>(std::max<int64_t>(0, *statement.rowCount));
    }
    for (const SqlMessage& message : statement.messages) {
        tokens.Message(message);
    }
    if (StatementFailed(statement)) {
        status |= DoneStatus::Error;
    }
    return status;
}

uint16_t CommandOf(const StatementResult& statement) {
    // Any statement holding a result set reports 0xC1, even one with zero columns.
    return statement.resultSet ? kSelectCommand : 0;
}

}  // namespace

bool ReplyEncoder::Failed(const BatchReply& reply) {
    return std::any_of(reply.statements.begin(), reply.statements.end(), StatementFailed);
}

void ReplyEncoder::WriteResultSet(TokenWriter& tokens, const ResultSet& resultSet) {
    std::vector<ColumnEncoder> encoders;
    encoders.reserve(resultSet.columns.size());
    for (size_t i = 0; i < resultSet.columns.size(); ++i) {
        // Each encoder sees the whole column of rows before anything is written, so the type info
        // in COLMETADATA matches how the row values are encoded.
        encoders.push_back(ColumnEncoder::ForColumn(resultSet.columns[i], resultSet.rows, i));
    }

    ByteWriter& out = tokens.Begin(Token::ColMetadata);
    out.U16(static_cast<uint16_t>(resultSet.columns.size()));
    for (size_t i = 0; i < resultSet.columns.size(); ++i) {
        out.U32(0);  // user type
        out.U16(resultSet.columns[i].nullable ? kNullableFlag : 0);
        encoders[i].WriteTypeInfo(out);
        out.BVarchar(resultSet.columns[i].name);
    }

    const Value null;
    for (const auto& row : resultSet.rows) {
        ByteWriter& rowOut = tokens.Begin(Token::Row);
        for (size_t i = 0; i < encoders.size(); ++i) {
            // Rows shorter than the column list are padded with null values for the missing
            // trailing columns.
            encoders[i].WriteValue(rowOut, i < row.size() ? row[i] : null);
        }
    }
}

void ReplyEncoder::WriteBatch(TokenWriter& tokens, const BatchReply& reply) {
    if (reply.statements.empty()) {
        // An empty batch still gets one final DONE so the client sees the reply end.
        tokens.Done(Token::Done, DoneStatus::Final, 0, 0);
        return;
    }
    for (size_t i = 0; i < reply.statements.size(); ++i) {
        const StatementResult& statement = reply.statements[i];
        uint64_t rowCount = 0;
        const uint16_t status = WriteStatementBody(tokens, statement, rowCount);
        // Statements with nothing to report (SET ...) get no DONE of their own, as on SQL Server;
        // the batch always ends with one.
        const bool last = i + 1 == reply.statements.size();
        // A status of plain Final means no count and no error: e.g. a SET statement in the middle
        // of a batch is skipped, but if it is last it gets the closing DONE.
        if (status != DoneStatus::Final || statement.resultSet || last) {
            tokens.Done(Token::Done, status, CommandOf(statement), rowCount);
        }
    }
}

void ReplyEncoder::WriteRpc(TokenWriter& tokens, const BatchReply& reply,
                            const std::vector<OutputValue>& outputs) {
    for (const StatementResult& statement : reply.statements) {
        uint64_t rowCount = 0;
        const uint16_t status = WriteStatementBody(tokens, statement, rowCount);
        // No DONEINPROC is forced for the last statement, because DONEPROC below ends the reply.
        if (status != DoneStatus::Final || statement.resultSet) {
            tokens.Done(Token::DoneInProc, status, CommandOf(statement), rowCount);
        }
    }
    const bool failed = Failed(reply);
    // Failure shows twice, as return status 1 and as the Error bit on DONEPROC.
    tokens.ReturnStatus(failed ? 1 : 0);
    for (const OutputValue& output : outputs) {
        tokens.ReturnValue(output.ordinal, output.name, output.value);
    }
    tokens.Done(Token::DoneProc, failed ? DoneStatus::Error : DoneStatus::Final, 0, 0);
}

}  // namespace qsim
