/*
 * Tests the text form of the registry file without touching disk. FormatRegistryText turns a
 * RegistryKeys map into text, and ParseRegistryText reads text back, naming the given file and
 * line in any RegistryError. The tests cover round trips and the exact lines written for each
 * value type. They also cover variants a person may type by hand and the errors for text the
 * parser refuses.
 */
#include <gtest/gtest.h>

#include "platform/registry/RegistryError.h"
#include "platform/registry/RegistryText.h"

namespace quenvar {
namespace {

// The helpers fill RegistryValue as type, integer, text, leaving the unused part zero or empty.
RegistryValue Integer(std::int32_t n) {
    return {RegistryValueType::Integer, n, {}};
}
RegistryValue Text(std::string s) {
    return {RegistryValueType::String, 0, std::move(s)};
}
RegistryValue Expand(std::string s) {
    return {RegistryValueType::ExpandString, 0, std::move(s)};
}

const std::string kHeader = "Windows Registry Editor Version 5.00\n";

TEST(RegistryText, EveryKindOfValueSurvivesARoundTrip) {
    RegistryKeys keys;
    RegistryValues& values = keys["Software\\Ostrel Software\\Quenvar\\Options"];
    values["RefreshInterval"] = Integer(10);
    values["Negative"] = Integer(-1);
    // INT32_MIN checks that the sign bit survives the 32-bit hex form.
    values["Smallest"] = Integer(INT32_MIN);
    values["Empty"] = Text("");
    values["Quotes \"and\" back\\slashes"] = Text("C:\\Logs\\\"x\"\\");
    values["a=b"] = Text("x=\"y\"=z");
    values["Ostrel Software\\Quenvar"] = Text("/opt/Quenvar bin/quenvar");
    values["Ümlaut"] = Text("Grüße, 東京, 😀");
    values["Lines"] = Text("first\r\nsecond\nthird");
    values["Expand"] = Expand("%APPDATA%\\Ostrel Software\\Grüße 😀");
    // Six bytes that are not valid UTF-8 must come back unchanged in an expand string.
    values["Not UTF-8"] = Expand(std::string("caf\xE9 \xFF", 6));
    // An empty value name is kept as a name of its own.
    values[""] = Text("default value");
    // A value of another type is held as its data text, here hex:01,02,ff, and must still compare
    // equal after the round trip.
    values["Binary"] = {RegistryValueType::Other, 0, "hex:01,02,ff"};
    // Operator [] alone adds a key with no values, which must still appear after the round trip.
    keys["Software\\Empty key"];
    // A key with an empty path sits at the root itself.
    keys[""]["AtRoot"] = Integer(1);

    std::string text = FormatRegistryText(keys);
    EXPECT_EQ(text.substr(0, kHeader.size()), kHeader);
    // parse(format(keys)) has to equal the map; the text is printed on failure.
    EXPECT_EQ(ParseRegistryText(text, "round.reg"), keys) << text;
}

TEST(RegistryText, WritesTheFormsOfARegistryExport) {
    struct Case {
        RegistryValue value;
        std::string line;
    };
    // -2 appears as its 32-bit two's complement, fffffffe. In quoted strings, backslashes and
    // quotes get a backslash before them. é is the single UTF-16 unit 0x00E9, so it takes two
    // bytes plus the two-byte terminator. A string with a line break is written as hex(1) UTF-16LE
    // with a terminator instead of a quoted line.
    const Case cases[] = {
        {Integer(10), "\"V\"=dword:0000000a"},
        {Integer(-2), "\"V\"=dword:fffffffe"},
        {Text("a\\b \"c\""), "\"V\"=\"a\\\\b \\\"c\\\"\""},
        // UTF-16LE with a terminating NUL, as regedit writes REG_EXPAND_SZ.
        {Expand("%A"), "\"V\"=hex(2):25,00,41,00,00,00"},
        {Expand("é"), "\"V\"=hex(2):e9,00,00,00"},
        {Text("a\nb"), "\"V\"=hex(1):61,00,0a,00,62,00,00,00"},
    };
    for (const Case& c : cases) {
        RegistryKeys keys;
        keys["K"]["V"] = c.value;
        // The output is the header, a blank line, the section and the single value line.
        EXPECT_EQ(FormatRegistryText(keys), kHeader + "\n[HKEY_CURRENT_USER\\K]\n" + c.line + "\n");
    }
}

TEST(RegistryText, ReadsHandWrittenVariants) {
    struct Case {
        const char* name;
        std::string text;
        RegistryValue expected;
    };
    // The rows check a byte order mark with CRLF ends and upper-case hex, blanks around =, and
    // lines starting with ';' as comments. They also check a hex list continued by a trailing
    // backslash, hex(2) without the terminating zero, and an escaped trailing backslash. A later
    // name differing only in case replaces the earlier value, and a lower-case root with a
    // trailing backslash is accepted.
    const Case cases[] = {
        {"CRLF and BOM",
         "\xEF\xBB\xBF" + kHeader.substr(0, kHeader.size() - 1) +
             "\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n\"V\"=dword:0000000A\r\n",
         Integer(10)},
        {"blanks", kHeader + "[HKEY_CURRENT_USER\\K]\n  \"V\" = dword:00000005  \n",
         Integer(5)},
        {"comments", kHeader + "; note\n[HKEY_CURRENT_USER\\K]\n; more\n\"V\"=\"x\"\n", Text("x")},
        {"continued hex",
         kHeader + "[HKEY_CURRENT_USER\\K]\n\"V\"=hex(2):25,00,\\\n  41,00,00,00\n", Expand("%A")},
        {"no terminator", kHeader + "[HKEY_CURRENT_USER\\K]\n\"V\"=hex(2):41,00\n", Expand("A")},
        {"text ending in backslash", kHeader + "[HKEY_CURRENT_USER\\K]\n\"V\"=\"C:\\\\\"\n",
         Text("C:\\")},
        {"later value wins", kHeader + "[HKEY_CURRENT_USER\\K]\n\"V\"=\"a\"\n\"v\"=\"b\"\n",
         Text("b")},
        {"root spelt in lower case", kHeader + "[hkey_current_user\\K\\]\n\"V\"=dword:00000001\n",
         Integer(1)},
    };
    for (const Case& c : cases) {
        RegistryKeys keys = ParseRegistryText(c.text, "hand.reg");
        // Lookups use lower-case "k" and "v" against names spelt "K" and "V", so names match
        // ignoring case.
        ASSERT_TRUE(keys.count("k")) << c.name;
        ASSERT_TRUE(keys["k"].count("v")) << c.name;
        EXPECT_EQ(keys["k"]["v"], c.expected) << c.name;
    }
    // Empty text gives no keys, without demanding the header.
    EXPECT_TRUE(ParseRegistryText("", "empty.reg").empty());
}

// A number cut short (a file truncated mid-line, a hand edit) must not pass for a smaller one: the
// next write would make the loss permanent.
TEST(RegistryText, ADwordNeedsExactlyEightHexDigits) {
    const std::string key = "\n[HKEY_CURRENT_USER\\K]\n";
    // Each row is too short or too long, holds a non-hex digit, a sign or a prefix, or has
    // something after the eight digits.
    const char* const malformed[] = {
        "dword:",          "dword:0",         "dword:0000",        "dword:0000000",
        "dword:1",         "dword:0000000a0", "dword:123456789",   "dword:0000000g",
        "dword:-0000001",  "dword:+0000001",  "dword:0x000001",    "dword:0000 0001",
        "dword:00000001,", "dword:00000001;", "dword:00000001 x",
    };
    for (const char* data : malformed) {
        const std::string text = kHeader + key + "\"A\"=\"x\"\n\"V\"=" + data + "\n";
        try {
            RegistryKeys keys = ParseRegistryText(text, "/home/x/registry.reg");
            ADD_FAILURE() << data << " read as " << keys["K"]["V"].integer;
        } catch (const RegistryError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Registry file \"/home/x/registry.reg\", line 5: dword: needs exactly 8 hex "
                      "digits")
                << data;
        }
    }
    // The file's last line cut off in the middle of the number.
    EXPECT_THROW(ParseRegistryText(kHeader + key + "\"V\"=dword:0000", "cut.reg"), RegistryError);
}

TEST(RegistryText, ErrorsNameTheFileAndTheLine) {
    struct Case {
        std::string text;
        int line;
    };
    const std::string key = "\n[HKEY_CURRENT_USER\\K]\n";
    const Case cases[] = {
        {"REGEDIT4\n", 1},
        {kHeader + "\"V\"=dword:1\n", 2},
        {kHeader + key + "\"V=dword:1\n", 4},
        {kHeader + key + "\"V\"=dword:1x\n", 4},
        {kHeader + key + "\"V\"=dword:123456789\n", 4},
        {kHeader + key + "\"V\"=hex(2):4\n", 4},
        {kHeader + key + "\"V\"=\"C:\\Logs\"\n", 4},
        {kHeader + key + "\"V\"=\"open\n", 4},
        {kHeader + key + "\"V\"=\"a\" b\n", 4},
        {kHeader + key + "\"V\" dword:1\n", 4},
        {kHeader + key + "\"V\"=-\n", 4},
        {kHeader + key + "\"V\"=qword:1\n", 4},
        {kHeader + key + "V=1\n", 4},
        {kHeader + key + "\"A\"=hex:01,\\\n  02,\\\n  03\n\"B\"=dword:x\n", 7},
        {kHeader + "\n[HKEY_LOCAL_MACHINE\\K]\n", 3},
        {kHeader + "\n[-HKEY_CURRENT_USER\\K]\n", 3},
        {kHeader + "\n[HKEY_CURRENT_USER\\K\n", 3},
    };
    for (const Case& c : cases) {
        try {
            ParseRegistryText(c.text, "/home/x/registry.reg");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const RegistryError& error) {
            std::string expected =
                "Registry file \"/home/x/registry.reg\", line " + std::to_string(c.line) + ": ";
            // Only the prefix with file and line is fixed; the rest of the message may vary.
            EXPECT_EQ(std::string(error.what()).substr(0, expected.size()), expected)
                << error.what() << "\n"
                << c.text;
        }
    }
}

}  // namespace
}  // namespace quenvar
