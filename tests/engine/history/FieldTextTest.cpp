#include <gtest/gtest.h>

#include <string>

#include "engine/process/FieldText.h"

using namespace quenvar;

TEST(CutAndTrim, CutsToCharactersThenTrimsCodesUpToBlank) {
    struct Case {
        std::string text;
        size_t max;
        std::string expected;
    } cases[] = {
        {"plain", 255, "plain"},
        {" \t\r\n padded \x01\x1f ", 255, "padded"},
        {"inner  blanks stay", 255, "inner  blanks stay"},
        {std::string(300, 'a'), 255, std::string(255, 'a')},
        // The cut comes first: a blank at the cut is trimmed afterwards.
        {std::string(254, 'a') + " b", 255, std::string(254, 'a')},
        {"  " + std::string(260, 'a'), 255, std::string(253, 'a')},
        // Multi-byte characters count once and are never split.
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9"},
        {"ab\xE2\x82\xAC"
         "cd",
         3, "ab\xE2\x82\xAC"},
        {"\xF0\x9F\x98\x80x", 1, "\xF0\x9F\x98\x80"},
        {"", 255, ""},
        {"   ", 255, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CutAndTrim(c.text, c.max), c.expected);
    }
}
