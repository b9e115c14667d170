#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/SimDatabase.h"

namespace qsim {

// One procedure call of an RPC message.
struct RpcCall {
    // The well-known procedure a ProcID stands for (10 = "sp_executesql" ...), else the name
    // the client sent.
    std::string procedure;
    std::vector<RpcParameter> parameters;
};

// Parses an RPC request message: ALL_HEADERS, then one or more calls separated by the batch
// flag. Throws ProtocolError for anything malformed or unsupported.
class RpcRequest {
public:
    static std::vector<RpcCall> Parse(std::span<const uint8_t> payload);
    // The name of a well-known ProcID, or "" for an unknown one.
    static std::string ProcedureName(uint16_t procId);
};

}  // namespace qsim
