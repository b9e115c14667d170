#pragma once

#include <string>
#include <string_view>

namespace quenvar {

// UTF-8 text as UTF-16 little-endian bytes (no byte-order mark). Characters beyond the basic
// plane become surrogate pairs; a byte that is not part of a well-formed UTF-8 sequence becomes
// U+FFFD.
std::string Utf8ToUtf16Le(std::string_view text);

}  // namespace quenvar
