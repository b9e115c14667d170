#include "platform/DotFormat.h"

#include <charconv>

namespace quenvar {

std::string DotFormat(double value) {
    // std::to_chars never consults the locale.
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 10);
    return std::string(text, result.ptr);
}

}  // namespace quenvar
