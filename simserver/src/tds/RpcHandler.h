#pragma once

#include <cstdint>
#include <vector>

#include "model/SimDatabase.h"
#include "tds/PreparedStatements.h"
#include "tds/ReplyEncoder.h"
#include "tds/RpcRequest.h"
#include "tds/TokenWriter.h"

namespace qsim {

// Runs one RPC call of a session and writes its reply tokens.
//
// sp_executesql goes to the model as it is. The prepared-statement procedures keep their
// handles here: sp_prepexec and sp_prepare hand out a handle (returned as the output value of
// their first parameter), sp_execute and sp_prepexec run the statement as sp_executesql would,
// sp_unprepare forgets it. Other procedures go to the model by name. The leading parameters of the
// well-known procedures get their documented names (@stmt, @params, @handle), whatever the
// client called them.
class RpcHandler {
public:
    // heldBack: the reply will be held back (fault delay), see SimDatabase::ExecuteRpc.
    RpcHandler(SimDatabase& database, PreparedStatements& prepared, bool heldBack = false)
        : database_(database), prepared_(prepared), heldBack_(heldBack) {}

    void Execute(int16_t spid, RpcCall call, TokenWriter& tokens);

private:
    BatchReply ExecuteStatement(int16_t spid, const PreparedStatements::Statement& statement,
                                std::vector<RpcParameter> arguments);

    SimDatabase& database_;
    PreparedStatements& prepared_;
    bool heldBack_;
};

}  // namespace qsim
