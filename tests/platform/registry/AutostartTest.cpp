/*
 * Checks that the autostart entry under the Run key is kept as a desktop autostart file, not in
 * the registry file. DesktopExecValue turns a program path into the text after "Exec=", and
 * DesktopExecProgram reads the path back, so the first test runs one table through both
 * directions. The second test writes, reads, lists and deletes the entry through RegistryKey. It
 * then looks at the files under the folder that a TempProfile points the environment at.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "TempProfile.h"
#include "platform/FileUtil.h"
#include "platform/registry/DesktopExec.h"
#include "platform/registry/RegistryKey.h"

namespace quenvar {
namespace {

const std::string kRunKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// A value name, not a subkey: the backslash inside it is part of the name, and the last step of
// the second test shows that only this name under kRunKey goes to the autostart file.
const std::string kRunEntry = "Ostrel Software\\Quenvar";

TEST(DesktopExec, QuotesPathsAsDesktopEntriesRequire) {
    struct Case {
        std::string program;
        std::string exec;  // as it stands in the file after "Exec="
    };
    // Each row must convert both ways. A plain path stays bare and % is doubled. Rows with a blank
    // or shell characters are quoted, and inside quotes $ " ` get two backslashes before them. A
    // backslash becomes four, tab and line break become backslash-t and backslash-n, and non-ASCII
    // letters and = need no quotes.
    const Case cases[] = {
        {"/usr/bin/quenvar", "/usr/bin/quenvar"},
        {"/opt/Ostrel Software/quenvar", "\"/opt/Ostrel Software/quenvar\""},
        {"/opt/a$b/q", "\"/opt/a\\\\$b/q\""},
        {"/opt/a\"b`c/q", "\"/opt/a\\\\\"b\\\\`c/q\""},
        {"/opt/back\\slash/q", "\"/opt/back\\\\\\\\slash/q\""},
        {"/opt/100%/q", "/opt/100%%/q"},
        {"/opt/it's (new)/q;#", "\"/opt/it's (new)/q;#\""},
        {"/opt/tab\there/q", "\"/opt/tab\\there/q\""},
        {"/opt/line\nbreak/q", "\"/opt/line\\nbreak/q\""},
        {"/opt/Grüße/q=1", "/opt/Grüße/q=1"},
        {"/opt/~user/a*b?<c>|d&", "\"/opt/~user/a*b?<c>|d&\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopExecValue(c.program), c.exec) << c.program;
        EXPECT_EQ(DesktopExecProgram(c.exec), c.program) << c.exec;
    }
    // Reading stops after the program, quoted or not, and drops the arguments that follow, such as
    // %U.
    EXPECT_EQ(DesktopExecProgram("\"/opt/x y/q\" --flag %U"), "/opt/x y/q");
    EXPECT_EQ(DesktopExecProgram("/usr/bin/q %U"), "/usr/bin/q");
    // An unclosed quote or an empty value gives no program at all.
    EXPECT_EQ(DesktopExecProgram("\"/opt/unterminated"), std::nullopt);
    EXPECT_EQ(DesktopExecProgram(""), std::nullopt);
}

TEST(Autostart, TheRunEntryIsTheDesktopAutostartFile) {
    TempProfile profile;
    const std::string program = "/opt/Ostrel Software/bin $1/quenvar";
    auto run = RegistryKey::Open(kRunKey, true);
    ASSERT_TRUE(run);
    EXPECT_FALSE(run->ValueExists(kRunEntry));

    // The blank forces quotes and $ gets two backslashes, as in the DesktopExec table.
    run->WriteString(kRunEntry, program);
    EXPECT_EQ(ReadWholeFile(profile.AutostartFile()),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Quenvar\n"
              "Exec=\"/opt/Ostrel Software/bin \\\\$1/quenvar\"\n"
              "X-GNOME-Autostart-enabled=true\n");
    // A handle opened without create reads the entry back from the autostart file, turned back
    // into the original path.
    auto reopened = RegistryKey::Open(kRunKey, false);
    EXPECT_TRUE(reopened->ValueExists(kRunEntry));
    EXPECT_EQ(reopened->ReadString(kRunEntry), program);
    EXPECT_EQ(reopened->GetValueNames(), std::vector<std::string>{kRunEntry});
    EXPECT_EQ(ReadWholeFile(profile.RegistryFile()).find("Quenvar"), std::string::npos)
        << "the entry is not kept in the registry file";

    // Deleting removes the whole autostart file, not just a line of it.
    EXPECT_TRUE(reopened->DeleteValue(kRunEntry));
    EXPECT_FALSE(FileExists(profile.AutostartFile()));
    EXPECT_FALSE(reopened->ValueExists(kRunEntry));
    EXPECT_FALSE(reopened->DeleteValue(kRunEntry)) << "a missing entry is no error";

    // The same value name under another key is an ordinary value.
    auto other = RegistryKey::Open("\\Software\\Other", true);
    // The same name under any other key leaves the autostart folder untouched.
    other->WriteString(kRunEntry, "x");
    EXPECT_FALSE(FileExists(profile.AutostartFile()));
}

}  // namespace
}  // namespace quenvar
