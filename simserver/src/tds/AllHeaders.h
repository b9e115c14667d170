#pragma once

#include "tds/ByteReader.h"

namespace qsim {

// The ALL_HEADERS block that starts SQL batch and RPC messages from TDS 7.2 on (transaction
// descriptor, trace activity ...). The simulator needs none of it.
class AllHeaders {
public:
    // Skips the block; throws ProtocolError when its length does not fit the message.
    static void Skip(ByteReader& reader);
};

}  // namespace qsim
