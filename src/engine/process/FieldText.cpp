/*
 * Cuts UTF-8 text to a number of characters on a character boundary, then trims it.
 */
#include "engine/process/FieldText.h"

#include "platform/TextTrim.h"

namespace quenvar {

namespace {

bool IsContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Byte length of the first maxCharacters characters.
size_t PrefixBytes(std::string_view text, size_t maxCharacters) {
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsContinuationByte(text[i]))
            continue;
        // Stops at the lead byte of the character past the limit: for "héllo" and 2 this returns
        // 3, the bytes of "hé".
        if (characters == maxCharacters)
            return i;
        ++characters;
    }
    return text.size();
}

}  // namespace

std::string CutAndTrim(std::string_view text, size_t maxCharacters) {
    return std::string(CutAndTrimView(text, maxCharacters));
}

std::string_view CutAndTrimView(std::string_view text, size_t maxCharacters) {
    // Trimming after the cut can leave fewer characters than the limit.
    return TrimBlanksAndControls(text.substr(0, PrefixBytes(text, maxCharacters)));
}

}  // namespace quenvar
