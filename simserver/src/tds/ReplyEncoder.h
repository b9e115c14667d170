#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/SqlValues.h"
#include "tds/TokenWriter.h"

namespace qsim {

// An output parameter sent back in a RETURNVALUE token.
struct OutputValue {
    uint16_t ordinal = 0;
    std::string name;
    Value value;
};

// Turns the model's BatchReply into the token stream SQL Server would send.
class ReplyEncoder {
public:
    // A SQL batch: per statement its rows and messages, closed by DONE (the last one final).
    static void WriteBatch(TokenWriter& tokens, const BatchReply& reply);
    // One RPC: statements closed by DONEINPROC, then RETURNSTATUS, the output values and DONEPROC.
    static void WriteRpc(TokenWriter& tokens, const BatchReply& reply,
                         const std::vector<OutputValue>& outputs);
    // COLMETADATA and one ROW per row.
    static void WriteResultSet(TokenWriter& tokens, const ResultSet& resultSet);
    // True when any statement failed or raised an error message.
    static bool Failed(const BatchReply& reply);
};

}  // namespace qsim
