/*
 * Tests the two trimming helpers: one drops blanks and control characters from both ends, and the
 * other drops only the characters it is given.
 */
#include <gtest/gtest.h>

#include "platform/TextTrim.h"

namespace quenvar {
namespace {

using namespace std::string_literals;

TEST(TextTrim, BlanksAndControlsGoFromBothEndsOnly) {
    // NUL, control bytes and blanks go only from the ends. DEL, bytes above 127 and anything
    // inside the text stay.
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"\x01 a b \x1f\x7f", "a b \x1f\x7f"},  // DEL is no control character here
        {"\0 x\0"s, "x"},
        {"\t/var/log/error.log \r\n", "/var/log/error.log"},
        {"  Grüße \xE6\x9D\xB1", "Grüße \xE6\x9D\xB1"},  // UTF-8 bytes above 127 stay
        {"\xC3\xA9", "\xC3\xA9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrimBlanksAndControls(c.text), c.expected) << c.text;
}

TEST(TextTrim, OnlyTheGivenCharactersGo) {
    // An empty set removes nothing, and the vertical tab is not among kBlanksAndLineBreaks.
    const struct {
        std::string text;
        std::string_view characters;
        std::string expected;
    } cases[] = {
        {" \ta@b \t", " \t", "a@b"},
        {"\r a@b\n", " \t", "\r a@b\n"},
        {" \r\n12\t", kBlanksAndLineBreaks, "12"},
        {"\v12", kBlanksAndLineBreaks, "\v12"},
        {"\t \r\n", kBlanksAndLineBreaks, ""},
        {"x", "", "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrimCharacters(c.text, c.characters), c.expected) << c.text;
}

}  // namespace
}  // namespace quenvar
