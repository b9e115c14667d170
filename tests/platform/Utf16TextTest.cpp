#include <gtest/gtest.h>

#include "platform/Utf16Text.h"

using namespace quenvar;

TEST(Utf16Text, WellFormedTextRoundTripsUnderBothPolicies) {
    const std::string cases[] = {"", "plain", "Zürich Prod", "日本語",
                                 "emoji \xF0\x9F\x98\x80 pair"};
    for (const std::string& text : cases) {
        for (InvalidUtf8 policy : {InvalidUtf8::Replace, InvalidUtf8::KeepBytes}) {
            EXPECT_EQ(Utf16LeToUtf8(Utf8ToUtf16Le(text, policy), policy), text) << text;
        }
    }
    EXPECT_EQ(Utf8ToUtf16Le("\xC3\xBC"), std::string("\xFC\x00", 2));
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), u"\xD83D\xDE00");
}

TEST(Utf16Text, MalformedBytesAreReplacedOrKept) {
    struct Case {
        std::string input;
        std::u16string replaced;
    } cases[] = {
        {"a\xC3", u"a\uFFFD"},                    // cut sequence
        {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
        {"\xFF", u"\uFFFD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToUtf16(c.input), c.replaced);
        // Kept bytes survive the round trip exactly, as the registry file needs.
        EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(c.input, InvalidUtf8::KeepBytes), InvalidUtf8::KeepBytes),
                  c.input);
    }
    // A lone surrogate from outside never turns into a raw byte unless asked to.
    EXPECT_EQ(Utf16ToUtf8(u"\xDC80x"), "\uFFFDx");
    EXPECT_EQ(Utf16ToUtf8(u"\xD800"), "\uFFFD");
}
