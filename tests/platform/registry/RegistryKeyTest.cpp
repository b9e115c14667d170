/*
 * Exercises RegistryKey against the text registry file inside a TempProfile. It covers which paths
 * Open finds or creates, and how each value type is written and read back. It also covers the
 * error for reading a value as another type, and how a file that fails to parse is reported and
 * then kept aside before the next write. The last test checks that two processes writing at once
 * lose no values.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "TempProfile.h"
#include "platform/FileUtil.h"
#include "platform/registry/RegistryError.h"
#include "platform/registry/RegistryKey.h"

namespace quenvar {
namespace {

const std::string kOptions = "\\Software\\Ostrel Software\\Quenvar\\Options";

// Makes the parent folders first, so a broken registry file can be planted before any RegistryKey
// has created them; binary mode keeps the text byte for byte.
void WriteText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Lists the copies kept beside the registry file; rfind at position 0 only matches names that
// begin with the prefix.
std::vector<std::string> BrokenCopies(const std::string& registryFile) {
    std::vector<std::string> copies;
    for (const auto& entry : std::filesystem::directory_iterator(ExtractFileDir(registryFile)))
        if (entry.path().filename().string().rfind("registry.reg.broken-", 0) == 0)
            copies.push_back(entry.path().string());
    return copies;
}

TEST(RegistryKey, OpenCreatesOnlyWhenAsked) {
    TempProfile profile;
    // Without create, a missing key gives an empty result and the registry file is not even
    // created.
    EXPECT_FALSE(RegistryKey::Open(kOptions, false));
    EXPECT_FALSE(FileExists(profile.RegistryFile()));

    ASSERT_TRUE(RegistryKey::Open(kOptions, true));
    EXPECT_TRUE(RegistryKey::Open(kOptions, false));
    // Lookup ignores case and accepts a path without the leading backslash and with a trailing
    // one.
    EXPECT_TRUE(RegistryKey::Open("software\\ostrel software\\quenvar\\options\\", false));
    EXPECT_TRUE(RegistryKey::Open("\\Software\\Ostrel Software", false)) << "a parent key exists";
    // A name that is only a prefix of an existing key's name does not count as a parent.
    EXPECT_FALSE(RegistryKey::Open("\\Software\\Ostrel", false));

    std::string text = ReadWholeFile(profile.RegistryFile());
    // Only the created key is written, under HKEY_CURRENT_USER; its parents get no sections of
    // their own.
    EXPECT_EQ(text,
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_CURRENT_USER\\Software\\Ostrel Software\\Quenvar\\Options]\n");
    struct stat info {};
    ASSERT_EQ(::stat(profile.RegistryFile().c_str(), &info), 0);
    // The file is readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(RegistryKey, TypedValuesAreWrittenAndReadBack) {
    TempProfile profile;
    {
        auto key = RegistryKey::Open(kOptions, true);
        key->WriteInteger("RefreshInterval", -7);
        key->WriteBool("AutoRun", true);
        key->WriteString("Sub\\Name", "a \"quoted\" C:\\path = ü");
        key->WriteExpandString("LogFile", "%HOME%\\error.log");
        key->WriteString("Gone", "x");
        // Deleting reports true only while the value exists.
        EXPECT_TRUE(key->DeleteValue("Gone"));
        EXPECT_FALSE(key->DeleteValue("Gone"));
    }
    auto key = RegistryKey::Open(kOptions, false);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ReadInteger("RefreshInterval"), -7);
    EXPECT_TRUE(key->ReadBool("AutoRun"));
    // A bool is stored as the integer 1, so it reads back as an integer, here under a name spelt
    // in another case.
    EXPECT_EQ(key->ReadInteger("autorun"), 1) << "names ignore case";
    EXPECT_EQ(key->ReadString("Sub\\Name"), "a \"quoted\" C:\\path = ü");
    EXPECT_EQ(key->ReadString("LogFile"), "%HOME%\\error.log") << "not expanded";
    EXPECT_EQ(key->ValueType("LogFile"), RegistryValueType::ExpandString);
    EXPECT_FALSE(key->ValueExists("Gone"));
    // Names come back sorted, without the deleted one.
    EXPECT_EQ(key->GetValueNames(),
              (std::vector<std::string>{"AutoRun", "LogFile", "RefreshInterval", "Sub\\Name"}));
    EXPECT_FALSE(RegistryKey::Open(kOptions + "\\Sub", false)) << "a value name is not a key";
    EXPECT_THROW(key->ReadString("Missing"), RegistryError);
}

TEST(RegistryKey, ReadingAnotherTypeIsATypeError) {
    TempProfile profile;
    auto key = RegistryKey::Open(kOptions, true);
    key->WriteString("RefreshInterval", "5");
    key->WriteInteger("LogFile", 3);
    struct Case {
        std::function<void()> read;
        const char* message;
    };
    // A string holding digits is still a string. Reading it as an integer or bool fails, as does
    // reading an integer as a string, and the message quotes the value name.
    const Case cases[] = {
        {[&] { key->ReadInteger("RefreshInterval"); }, "Invalid data type for 'RefreshInterval'"},
        {[&] { key->ReadBool("RefreshInterval"); }, "Invalid data type for 'RefreshInterval'"},
        {[&] { key->ReadString("LogFile"); }, "Invalid data type for 'LogFile'"},
    };
    for (const Case& c : cases) {
        try {
            c.read();
            ADD_FAILURE() << c.message;
        } catch (const RegistryTypeError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(RegistryKey, ABrokenFileIsReportedAndKeptAside) {
    const std::string head =
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\Software\\Ostrel Software\\Quenvar\\Options]\n"
        "\"SMTPServer\"=\"mail.example\"\n";
    const struct {
        const char* what;
        std::string broken;
    } cases[] = {
        {"single backslash", head + "\"LogFile\"=\"C:\\Logs\"\n"},
        {"number cut off with the file", head + "\"RefreshInterval\"=dword:0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempProfile profile;
        WriteText(profile.RegistryFile(), c.broken);

        try {
            RegistryKey::Open(kOptions, true);
            ADD_FAILURE() << "a broken file was accepted";
        } catch (const RegistryError& error) {
            // The message has to name the file path as well as the line.
            EXPECT_NE(std::string(error.what()).find(profile.RegistryFile()), std::string::npos);
            EXPECT_NE(std::string(error.what()).find("line 5"), std::string::npos) << error.what();
        }
        EXPECT_EQ(ReadWholeFile(profile.RegistryFile()), c.broken) << "reading never rewrites";

        // Writing goes ahead, but only after the broken file has been kept.
        RegistryKey::Create(kOptions).WriteInteger("SMTPPort", 25);
        std::vector<std::string> copies = BrokenCopies(profile.RegistryFile());
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(ReadWholeFile(copies[0]), c.broken);
        auto options = RegistryKey::Open(kOptions, false);
        ASSERT_TRUE(options);
        // SMTPServer from the broken file is not carried over; only the value written afterwards
        // is there.
        EXPECT_EQ(options->GetValueNames(), std::vector<std::string>{"SMTPPort"});
    }
}

TEST(RegistryKey, TwoProcessesWritingAtOnceLoseNothing) {
    TempProfile profile;
    const int kValues = 50;
    // Runs in each child. Every value goes to the shared Options key, and every tenth one also
    // rewrites "n" under a key of the child's own, so both processes keep changing different
    // sections of one file. An exception is printed and becomes exit code 1.
    auto writer = [&](const std::string& prefix) {
        try {
            auto key = RegistryKey::Open(kOptions, true);
            auto other = RegistryKey::Open("\\Software\\" + prefix, true);
            for (int i = 0; i < kValues; ++i) {
                key->WriteInteger(prefix + std::to_string(i), i);
                if (i % 10 == 0)
                    other->WriteString("n", std::to_string(i));
            }
            return 0;
        } catch (const std::exception& error) {
            fprintf(stderr, "%s\n", error.what());
            return 1;
        }
    };
    pid_t children[2];
    const std::string prefixes[2] = {"first", "second"};
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        // The child leaves with _exit, which skips destructors and atexit handlers, so it neither
        // removes the shared TempProfile folder nor runs the test framework's shutdown.
        if (children[c] == 0)
            _exit(writer(prefixes[c]));
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto key = RegistryKey::Open(kOptions, false);
    ASSERT_TRUE(key);
    // Each writer adds 50 values, so 100 names remain only if neither process overwrote the
    // other's work.
    EXPECT_EQ(key->GetValueNames().size(), 2u * kValues);
    for (const std::string& prefix : prefixes) {
        for (int i = 0; i < kValues; ++i)
            EXPECT_EQ(key->ReadInteger(prefix + std::to_string(i)), i) << prefix << i;
        // The last i below 50 with i % 10 == 0 is 40.
        EXPECT_EQ(RegistryKey::Open("\\Software\\" + prefix, false)->ReadString("n"), "40");
    }
    // Concurrent writes must never leave a file that fails to parse.
    EXPECT_TRUE(BrokenCopies(profile.RegistryFile()).empty());
}

}  // namespace
}  // namespace quenvar
