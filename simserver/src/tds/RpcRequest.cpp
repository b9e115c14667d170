/*
 * Decodes an RPC request payload into RpcCall entries. After ALL_HEADERS, each call is a procedure
 * name or a well-known id, then two option-flag bytes. Parameters follow, each a name, a status
 * byte and a value from ParameterDecoder, until the payload ends or a separator byte appears.
 * Parse reads calls one after another, consuming one separator between them, and throws
 * ProtocolError past the call and parameter limits.
 */
#include "tds/RpcRequest.h"

#include <array>

#include "tds/AllHeaders.h"
#include "tds/ByteReader.h"
#include "tds/ParameterDecoder.h"
#include "tds/ProtocolError.h"

namespace qsim {
namespace {

constexpr uint16_t kProcIdSwitch = 0xFFFF;
constexpr uint8_t kBatchFlag = 0xFF;
constexpr uint8_t kNoExecFlag = 0xFE;
constexpr uint8_t kStatusByRef = 0x01;
constexpr uint8_t kStatusEncrypted = 0x08;
constexpr size_t kMaxParameters = 2100;  // SQL Server's own limit
constexpr size_t kMaxCalls = 1000;

RpcCall ReadCall(ByteReader& reader) {
    RpcCall call;
    const uint16_t nameLength = reader.U16();
    // A length of 0xFFFF means a two-byte procedure id follows instead of a name; id 0 and ids of
    // 16 or more map to an empty name and are rejected.
    if (nameLength == kProcIdSwitch) {
        const uint16_t procId = reader.U16();
        call.procedure = RpcRequest::ProcedureName(procId);
        if (call.procedure.empty()) {
            throw ProtocolError("unknown procedure id " + std::to_string(procId));
        }
    } else {
        call.procedure = reader.Utf16(nameLength);
    }
    reader.U16();  // option flags: recompile, no metadata

    // Peeks rather than reads, so the separator is left for Parse to consume.
    while (!reader.AtEnd() && reader.PeekU8() != kBatchFlag && reader.PeekU8() != kNoExecFlag) {
        // Checked before each read, so exactly 2100 parameters are accepted and the 2101st throws.
        if (call.parameters.size() == kMaxParameters) {
            throw ProtocolError("too many parameters");
        }
        RpcParameter parameter;
        parameter.name = reader.BVarchar();
        const uint8_t status = reader.U8();
        if (status & kStatusEncrypted) {
            throw ProtocolError("encrypted parameters are not supported");
        }
        // Only the by-ref bit is kept; RpcHandler echoes these parameters back as outputs.
        parameter.output = (status & kStatusByRef) != 0;
        parameter.value = ParameterDecoder::Read(reader);
        call.parameters.push_back(std::move(parameter));
    }
    return call;
}

}  // namespace

std::string RpcRequest::ProcedureName(uint16_t procId) {
    static const std::array<const char*, 16> names = {"",
                                                      "sp_cursor",
                                                      "sp_cursoropen",
                                                      "sp_cursorprepare",
                                                      "sp_cursorexecute",
                                                      "sp_cursorprepexec",
                                                      "sp_cursorunprepare",
                                                      "sp_cursorfetch",
                                                      "sp_cursoroption",
                                                      "sp_cursorclose",
                                                      "sp_executesql",
                                                      "sp_prepare",
                                                      "sp_execute",
                                                      "sp_prepexec",
                                                      "sp_prepexecrpc",
                                                      "sp_unprepare"};
    // The array index is the id itself: 10 gives sp_executesql, while 0 and 16 both give "".
    return procId < names.size() ? names[procId] : "";
}

std::vector<RpcCall> RpcRequest::Parse(std::span<const uint8_t> payload) {
    ByteReader reader(payload);
    AllHeaders::Skip(reader);
    std::vector<RpcCall> calls;
    // The do-while makes at least one call be read, even when nothing follows the headers.
    do {
        // The count is checked before reading, so 1000 calls pass and a 1001st throws.
        if (calls.size() == kMaxCalls) {
            throw ProtocolError("too many calls in one RPC message");
        }
        calls.push_back(ReadCall(reader));
        if (!reader.AtEnd()) {
            // ReadCall stops only at the end or at 0xFF or 0xFE, so this byte is one of those two,
            // consumed alike.
            reader.U8();  // batch flag between calls
        }
    } while (!reader.AtEnd());
    return calls;
}

}  // namespace qsim
