/*
 * Trims characters from both ends of a string view without copying. The result views the same
 * text.
 */
#include "platform/TextTrim.h"

namespace quenvar {

bool IsBlankOrControl(char c) {
    // The unsigned cast keeps UTF-8 bytes of 128 and above out. As signed chars they would compare
    // below 32.
    return static_cast<unsigned char>(c) <= 32;
}

std::string_view TrimBlanksAndControls(std::string_view text) {
    while (!text.empty() && IsBlankOrControl(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlankOrControl(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view TrimCharacters(std::string_view text, std::string_view characters) {
    const size_t first = text.find_first_not_of(characters);
    // Text made only of the given characters gives an empty view.
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(characters);
    return text.substr(first, last - first + 1);
}

}  // namespace quenvar
