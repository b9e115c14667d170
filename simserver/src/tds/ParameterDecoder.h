#pragma once

#include "model/SqlValues.h"
#include "tds/ByteReader.h"

namespace qsim {

// Reads one RPC parameter's TYPE_INFO and value and converts the value for the model: integers,
// bit and exact numerics without scale become int64_t; float, real, money and scaled numerics
// double; datetime, smalldatetime, date, time and datetime2 SqlDateTime; character data
// (Windows-1252 or UTF-16) UTF-8 text; binary data bytes; GUIDs their text form. Types clients
// do not send for these procedures (table-valued parameters, encrypted parameters) and any
// malformed data throw ProtocolError.
class ParameterDecoder {
public:
    static Value Read(ByteReader& reader);
};

}  // namespace qsim
