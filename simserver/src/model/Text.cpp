/*
 * String helpers for the model: ASCII-only case folding, two kinds of trimming, and counting or
 * padding UTF-8 text by code point. The code-point functions treat every byte of the form 10xxxxxx
 * as part of the character before it.
 */
#include "model/Text.h"

#include <algorithm>

namespace qsim {
namespace {

// Matches bytes 0x80 through 0xBF, the trailing bytes of a multi-byte UTF-8 sequence.
bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

// Only A to Z change; bytes of non-ASCII characters pass through untouched, so the length is kept.
std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    // The size test is a shortcut, and it is valid because LowerAscii never changes the length.
    return a.size() == b.size() && LowerAscii(a) == LowerAscii(b);
}

std::string TrimRightBlanks(const std::string& text) {
    // Only blanks are trimmed, not tabs; a text of blanks alone, or an empty text, gives an empty
    // string.
    const auto end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string TrimSpace(const std::string& text) {
    const auto first = std::find_if_not(text.begin(), text.end(), IsSpace);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), IsSpace).base();
    // An empty or all-space text leaves first at or past last, which gives an empty string.
    return first < last ? std::string(first, last) : std::string();
}

// "é" is two bytes but only one lead byte, so "héllo" has length 5.
std::size_t Utf8Length(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuationByte(c); }));
}

std::string PadToLength(const std::string& text, std::size_t length) {
    std::size_t characters = 0;
    std::size_t pos = 0;
    // The loop breaks at the lead byte of the first character past length, so the trailing bytes
    // of the last kept character stay. "héllo" padded to 2 gives "hé", while "ab" padded to 4
    // gives "ab" plus two blanks.
    for (; pos < text.size(); ++pos) {
        if (!IsContinuationByte(text[pos])) {
            if (characters == length) {
                break;
            }
            ++characters;
        }
    }
    std::string result = text.substr(0, pos);
    result.append(length - characters, ' ');
    return result;
}

}  // namespace qsim
