/*
 * Tests TOption loading and saving through a registry file held in a temporary profile, the
 * TOptionStore snapshot and replace operations, and the autostart entry that follows AutoRun.
 * StoreOptions writes a registry export by hand, so a test can plant values of any type. Load
 * reads the options in a fixed order and throws at the first value of the wrong type, leaving
 * every option after it at its default. Save writes all values back and adds or removes the
 * autostart entry, and the shared Options store wraps the same load and save with whole-object
 * snapshots.
 */
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "TempProfile.h"
#include "engine/options/Options.h"
#include "platform/FileUtil.h"
#include "platform/SpecialFolders.h"
#include "platform/registry/RegistryError.h"
#include "platform/registry/RegistryKey.h"

namespace quenvar {
namespace {

const std::string kOptionsKey = "\\Software\\Ostrel Software\\Quenvar\\Options";

class OptionsTest : public ::testing::Test {
protected:
    // A registry file holding the given value lines under the options key.
    void StoreOptions(const std::string& valueLines) {
        // The directory of the registry file may not exist yet in a fresh profile.
        std::filesystem::create_directories(ExtractFileDir(profile_.RegistryFile()));
        // The header line and the key line open a registry export; valueLines follow under the
        // options key, one "name"=data per line. The default ofstream mode truncates, so each call
        // replaces the whole file.
        std::ofstream(profile_.RegistryFile())
            << "Windows Registry Editor Version 5.00\n\n"
               "[HKEY_CURRENT_USER\\Software\\Ostrel Software\\Quenvar\\Options]\n"
            << valueLines;
    }

    // A default-constructed TOption carries the defaults.
    static TOption Defaults() { return TOption(); }

    TempProfile profile_;
};

TEST_F(OptionsTest, AFreshProfileGivesTheDefaultsAndAnEmptyKey) {
    // Fields set before Load must be overwritten by the defaults when nothing is stored.
    TOption options;
    options.AutoStart = false;
    options.SMTPServer = "leftover";
    options.Load();

    EXPECT_FALSE(options.AutoRun);
    EXPECT_TRUE(options.AutoStart);
    EXPECT_FALSE(options.AutoMinimize);
    EXPECT_TRUE(options.ShowMonitorWindow);
    EXPECT_EQ(options.RefreshInterval, 2);
    EXPECT_FALSE(options.IgnoreLatch);
    EXPECT_FALSE(options.AutoReconnect);
    // The default log file lies under the profile's data folder.
    EXPECT_EQ(options.LogFile, profile_.Root() + "/data/Ostrel Software/Quenvar/error.log");
    EXPECT_TRUE(options.DeleteSetting);
    EXPECT_EQ(options.DeleteDays, 10);
    EXPECT_FALSE(options.AlertSetting);
    EXPECT_EQ(options.AlertSeconds, 30);
    EXPECT_TRUE(options.SentToSetting);
    EXPECT_EQ(options.SendTo, "");
    EXPECT_EQ(options.SMTPServer, "");
    EXPECT_EQ(options.SMTPPort, 25);
    EXPECT_EQ(options.SMTPAccount, "");
    EXPECT_EQ(options.SMTPPassword, "");
    EXPECT_EQ(options.SMTPSender, "");

    // Load creates the options key even though it stores nothing in it, and it writes no autostart
    // file because AutoRun is false.
    auto key = RegistryKey::Open(kOptionsKey, false);
    ASSERT_TRUE(key) << "the options key is created";
    EXPECT_TRUE(key->GetValueNames().empty());
    EXPECT_FALSE(FileExists(profile_.AutostartFile()));
}

// The planted values are a DWORD of 5 for a flag, an empty string, 0xffffffff for an integer, an
// expand string and a password with an escaped quote. Fields not planted keep their defaults,
// which the default-constructed expected object supplies.
TEST_F(OptionsTest, StoredValuesWinOverDefaults) {
    StoreOptions(
        "\"AutoMinimize\"=dword:00000005\n"
        "\"LogFile\"=\"\"\n"
        "\"RefreshInterval\"=dword:ffffffff\n"
        "\"SMTPServer\"=hex(2):6d,00,61,00,69,00,6c,00,00,00\n"
        "\"SMTPPassword\"=\"pa\\\"ss\"\n"
        "\"SentToSetting\"=dword:00000000\n");
    TOption options;
    options.Load();

    TOption expected;
    expected.AutoMinimize = true;  // any number but 0
    expected.LogFile = "";         // stored empty, stays empty
    // 0xffffffff is read as a signed 32-bit value, which is -1.
    expected.RefreshInterval = -1;
    expected.SMTPServer = "mail";  // an expand string is taken as it is
    expected.SMTPPassword = "pa\"ss";
    expected.SentToSetting = false;
    EXPECT_EQ(options, expected);

    // Save writes the flag back as 1, and writes the empty string and the escaped quote as they
    // were read.
    options.Save();
    std::string text = ReadWholeFile(profile_.RegistryFile());
    EXPECT_NE(text.find("\"AutoMinimize\"=dword:00000001\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"LogFile\"=\"\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"SMTPPassword\"=\"pa\\\"ss\"\n"), std::string::npos) << "plain text";
}

// Every field except AutoRun gets a non-default value. The values include quotes, backslashes, a
// newline and a non-ASCII name, to check escaping in both directions.
TEST_F(OptionsTest, EveryFieldSurvivesSaveAndLoad) {
    TOption saved;
    saved.AutoStart = false;
    saved.AutoMinimize = true;
    saved.ShowMonitorWindow = false;
    saved.RefreshInterval = 7;
    saved.IgnoreLatch = true;
    saved.AutoReconnect = true;
    saved.LogFile = "/var/log/quenvar \"x\"\\error.log";
    saved.DeleteSetting = false;
    saved.DeleteDays = 400;
    saved.AlertSetting = true;
    saved.AlertSeconds = 5;
    saved.SentToSetting = false;
    saved.SendTo = "dba@example.org";
    saved.SMTPServer = "127.0.0.1";
    saved.SMTPPort = 2525;
    saved.SMTPAccount = "Müller";
    saved.SMTPPassword = "p=w\nline";
    saved.SMTPSender = "monitor@example.org";
    saved.Save();

    TOption loaded;
    loaded.Load();
    EXPECT_EQ(loaded, saved);
    // 19 values are written, one for each TOption field, AutoRun included although it is left
    // false.
    EXPECT_EQ(RegistryKey::Open(kOptionsKey, false)->GetValueNames().size(), 19u);
}

// RefreshInterval is stored as a string, so Load must throw a RegistryTypeError naming it. The
// four flags read before it keep their stored values, while IgnoreLatch, LogFile and SMTPPort
// after it stay at their defaults. Because the load stops there, the autostart file is not
// written, although AutoRun was read as true.
TEST_F(OptionsTest, AWronglyTypedValueStopsTheLoadThere) {
    StoreOptions(
        "\"AutoRun\"=dword:00000001\n"
        "\"AutoStart\"=dword:00000000\n"
        "\"AutoMinimize\"=dword:00000001\n"
        "\"ShowMonitorWindow\"=dword:00000000\n"
        "\"RefreshInterval\"=\"5\"\n"
        "\"IgnoreLatch\"=dword:00000001\n"
        "\"LogFile\"=\"/elsewhere.log\"\n"
        "\"SMTPPort\"=dword:00000063\n");
    // After the throw, the partly loaded state is read back through Snapshot.
    TOptionStore store;
    try {
        store.Load();
        ADD_FAILURE() << "the wrong type was accepted";
    } catch (const RegistryTypeError& error) {
        EXPECT_STREQ(error.what(), "Invalid data type for 'RefreshInterval'");
    }
    TOption expected;
    expected.AutoRun = true;
    expected.AutoStart = false;
    expected.AutoMinimize = true;
    expected.ShowMonitorWindow = false;
    EXPECT_EQ(store.Snapshot(), expected);
    EXPECT_FALSE(FileExists(profile_.AutostartFile())) << "the run entry is not updated";
}

// Every option in the order Load reads them, with a stored value other than its default.
struct StoredOption {
    const char* name;
    const char* data;
    void (*expect)(TOption&);
};
// The order must match the order in which Load reads the values, otherwise the expectations for
// the entries before the culprit would be wrong.
const StoredOption kStoredInReadOrder[] = {
    {"AutoRun", "dword:00000001", [](TOption& o) { o.AutoRun = true; }},
    {"AutoStart", "dword:00000000", [](TOption& o) { o.AutoStart = false; }},
    {"AutoMinimize", "dword:00000001", [](TOption& o) { o.AutoMinimize = true; }},
    {"ShowMonitorWindow", "dword:00000000", [](TOption& o) { o.ShowMonitorWindow = false; }},
    {"RefreshInterval", "dword:00000007", [](TOption& o) { o.RefreshInterval = 7; }},
    {"IgnoreLatch", "dword:00000001", [](TOption& o) { o.IgnoreLatch = true; }},
    {"AutoReconnect", "dword:00000001", [](TOption& o) { o.AutoReconnect = true; }},
    {"LogFile", "\"/logs/q.log\"", [](TOption& o) { o.LogFile = "/logs/q.log"; }},
    {"DeleteSetting", "dword:00000000", [](TOption& o) { o.DeleteSetting = false; }},
    {"DeleteDays", "dword:00000003", [](TOption& o) { o.DeleteDays = 3; }},
    {"AlertSetting", "dword:00000001", [](TOption& o) { o.AlertSetting = true; }},
    {"AlertSeconds", "dword:00000009", [](TOption& o) { o.AlertSeconds = 9; }},
    {"SMTPServer", "\"mail\"", [](TOption& o) { o.SMTPServer = "mail"; }},
    {"SMTPPort", "dword:00000019", [](TOption& o) { o.SMTPPort = 0x19; }},
    {"SMTPAccount", "\"acct\"", [](TOption& o) { o.SMTPAccount = "acct"; }},
    {"SMTPPassword", "\"pw\"", [](TOption& o) { o.SMTPPassword = "pw"; }},
    {"SMTPSender", "\"from@x\"", [](TOption& o) { o.SMTPSender = "from@x"; }},
    {"SentToSetting", "dword:00000000", [](TOption& o) { o.SentToSetting = false; }},
    {"SendTo", "\"to@x\"", [](TOption& o) { o.SendTo = "to@x"; }},
};

// Whichever value has the wrong type, the load stops exactly there: every value read before it
// is kept and every one after it keeps its default.
TEST_F(OptionsTest, TheLoadReadsEveryValueInItsOrderAndStopsAtTheFirstWrongType) {
    // For each position, that one entry gets the other type: text becomes dword:00000001 and a
    // dword becomes the string "1". Only the entries before it are applied to the expected object,
    // so the 19 entries give 19 loads, each from a freshly written file.
    const size_t count = std::size(kStoredInReadOrder);
    for (size_t wrong = 0; wrong < count; ++wrong) {
        const StoredOption& culprit = kStoredInReadOrder[wrong];
        SCOPED_TRACE(culprit.name);
        std::string lines;
        TOption expected;
        for (size_t i = 0; i < count; ++i) {
            const StoredOption& option = kStoredInReadOrder[i];
            // Text data starts with a quote; any other data is a dword.
            const bool isText = option.data[0] == '"';
            const std::string data = i != wrong ? option.data : isText ? "dword:00000001" : "\"1\"";
            lines += std::string("\"") + option.name + "\"=" + data + "\n";
            if (i < wrong)
                option.expect(expected);
        }
        StoreOptions(lines);
        TOptionStore store;
        try {
            store.Load();
            ADD_FAILURE() << "the wrong type was accepted";
        } catch (const RegistryTypeError& error) {
            EXPECT_EQ(error.what(), "Invalid data type for '" + std::string(culprit.name) + "'");
        }
        EXPECT_EQ(store.Snapshot(), expected);
    }
}

TEST_F(OptionsTest, AnUnreadableRegistryFileIsReportedNotOverwritten) {
    TOption::UpdateAutoRun(true);
    StoreOptions("\"AutoRun\"=dword:00000001\n\"SMTPServer\"=mail\n");
    std::string broken = ReadWholeFile(profile_.RegistryFile());

    TOption options;
    try {
        options.Load();
        ADD_FAILURE() << "the broken file was accepted";
    } catch (const RegistryError& error) {
        std::string message = error.what();
        EXPECT_NE(message.find(profile_.RegistryFile()), std::string::npos) << message;
        EXPECT_NE(message.find("line 5"), std::string::npos) << message;
    }
    EXPECT_EQ(options, TOption());
    EXPECT_EQ(ReadWholeFile(profile_.RegistryFile()), broken);
    EXPECT_TRUE(FileExists(profile_.AutostartFile())) << "autorun is not switched off";
}

// Save with AutoRun true writes the Run value with the executable path and an autostart file with
// an Exec= line; Save with AutoRun false removes the file.
TEST_F(OptionsTest, AutoRunWritesAndRemovesTheAutostartEntry) {
    TOption options;
    options.AutoRun = true;
    options.Save();
    auto run = RegistryKey::Open("\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", false);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->ReadString("Ostrel Software\\Quenvar"), ExecutablePath());
    EXPECT_NE(ReadWholeFile(profile_.AutostartFile()).find("\nExec="), std::string::npos);

    // Load refreshes the entry: a moved executable gets its new path at the next start.
    std::filesystem::remove(profile_.AutostartFile());
    // The file was removed before this Load, and the Run value still holds the current executable
    // path afterwards.
    options.Load();
    EXPECT_EQ(run->ReadString("Ostrel Software\\Quenvar"), ExecutablePath());

    options.AutoRun = false;
    options.Save();
    EXPECT_FALSE(FileExists(profile_.AutostartFile()));
}

// The reader compares every snapshot with the two stored objects; a copy torn between two
// replacements would match neither and counts as mixed. The two server strings differ in length
// (200 and 300 characters) as well as in content.
TEST_F(OptionsTest, SnapshotsNeverMixTwoReplacements) {
    TOption first, second;
    first.SMTPServer = std::string(200, 'a');
    first.SMTPPort = 1;
    second.SMTPServer = std::string(300, 'b');
    second.SMTPPort = 2;
    TOptionStore store;
    store.Replace(first);

    std::atomic<bool> stop{false};
    std::atomic<int> mixed{0};
    std::thread reader([&] {
        while (!stop) {
            TOption snapshot = store.Snapshot();
            if (snapshot != first && snapshot != second)
                ++mixed;
        }
    });
    // 20000 replacements alternate between second and first while the reader runs.
    for (int i = 0; i < 20000; ++i)
        store.Replace(i % 2 ? first : second);
    stop = true;
    reader.join();
    EXPECT_EQ(mixed, 0);
}

// Options is the shared store. SaveAs replaces the snapshot and writes it, while SetDefaults
// resets only the snapshot, so the next Load brings the edited values back from the file. The
// final SetDefaults leaves the shared store at its defaults for later tests.
TEST_F(OptionsTest, TheStoreSavesWhatReplacedIt) {
    TOption edited = Options.Snapshot();
    edited.SendTo = "ops@example.org";
    edited.AlertSeconds = 12;
    Options.SaveAs(edited);
    EXPECT_EQ(Options.Snapshot(), edited);

    Options.SetDefaults();
    EXPECT_EQ(Options.Snapshot(), Defaults());
    Options.Load();
    EXPECT_EQ(Options.Snapshot(), edited);
    Options.SetDefaults();
}

}  // namespace
}  // namespace quenvar
