/*
 * Skips the ALL_HEADERS block using its 32-bit total length, which counts its own four bytes.
 */
#include "tds/AllHeaders.h"

#include "tds/ProtocolError.h"

namespace qsim {

void AllHeaders::Skip(ByteReader& reader) {
    const uint32_t total = reader.U32();
    // Checking total below 4 first keeps the unsigned total - 4 from wrapping around.
    if (total < 4 || total - 4 > reader.Remaining()) {
        throw ProtocolError("bad ALL_HEADERS length");
    }
    reader.Skip(total - 4);
}

}  // namespace qsim
