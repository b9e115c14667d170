/*
 * Tests of TServerListFile against the real file system, with HOME and the XDG folders redirected
 * by TempHome. They cover where the file lives and what a first load with no file gives. They
 * check that a save sets mode 0600, replaces an older file and leaves no stray entries, and that
 * missing folders are created. They also check that a file which failed to load is copied aside
 * once before being overwritten. The fixture tree is the default group holding one server that
 * uses password login with a remembered password.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "RegistryTestSupport.h"
#include "engine/serverlist/ServerListError.h"
#include "engine/serverlist/ServerListFile.h"
#include "engine/servertree/TreeImages.h"

namespace quenvar {
namespace {

namespace fs = std::filesystem;
using test::Outline;
using test::TestServers;

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    // Entries are sorted so that comparisons do not depend on the order the directory listing
    // returns.
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t FileMode(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Only the permission bits are kept, so the result compares directly with values such as 0600.
    return info.st_mode & 0777;
}

class ServerListFileTest : public ::testing::Test {
protected:
    // Authentication mode 1 with RememberPassword set is the combination that the read tests show
    // still connecting on load.
    void SetUp() override {
        TTreeNode* top = tree.AddChild(nullptr, "Microsoft SQL Server", TreeImage::Group);
        TConnectionProperties settings;
        settings.ServerName = "SQL01";
        settings.AuthenticationMode = 1;
        settings.Password = "secret";
        settings.RememberPassword = true;
        tree.AddChild(top, "SQL01", TreeImage::ServerIdle, servers.Add("{1}", settings));
    }

    // home must be declared before folder, because members are initialized in declaration order
    // and folder calls home.Path().
    test::TempHome home;
    TestServers servers;
    TTreeNodes tree;
    // TempHome sets XDG_CONFIG_HOME to the same folder as HOME, so the config folder lies directly
    // under home.Path().
    const std::string folder = home.Path() + "/Ostrel Software/Quenvar";
};

TEST_F(ServerListFileTest, LivesInTheUserConfigFolder) {
    EXPECT_EQ(ServerListFilePath(), folder + "/Server.xml");
    EXPECT_EQ(TServerListFile().Path(), folder + "/Server.xml");
}

// With no file present, the load gives just the default group and no servers, and does not create
// the file.
TEST_F(ServerListFileTest, FirstRunGivesTheDefaultGroupOnly) {
    TServerListFile file;
    TTreeNodes nodes;
    TestServers loaded;
    TServerListLoad load = file.LoadServerListFile(loaded.Factory(), nodes);
    EXPECT_EQ(Outline(nodes), "G Microsoft SQL Server\n");
    EXPECT_TRUE(load.Servers.empty());
    EXPECT_FALSE(fs::exists(file.Path()));
}

TEST_F(ServerListFileTest, SavesPrivatelyAndAtomicallyAndLoadsBack) {
    TServerListFile file;
    // An older file with mode 0644 is written first, so the test shows that a save replaces the
    // content and narrows the mode.
    fs::create_directories(folder);
    {
        std::ofstream old(file.Path());
        old << "older list";
    }
    ::chmod(file.Path().c_str(), 0644);

    file.SaveServerListFile(tree);
    EXPECT_EQ(FileMode(file.Path()), 0600u);  // it holds reversible passwords
    EXPECT_EQ(ReadWholeFile(file.Path()), test::WriteXml(tree));
    // Exactly one entry shows that no temporary or backup file is left next to the list after a
    // save.
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"Server.xml"});

    TTreeNodes nodes;
    TestServers loaded;
    // A separate TServerListFile object loads the file, so nothing is carried over from the object
    // that saved it.
    TServerListLoad load = TServerListFile().LoadServerListFile(loaded.Factory(), nodes);
    EXPECT_EQ(Outline(nodes), Outline(tree));
    ASSERT_EQ(loaded.Count(), 1u);
    EXPECT_EQ(loaded[0].Settings, servers[0].Settings);
    // The one server connects because its password was remembered and stored.
    EXPECT_EQ(load.ServersToConnect().size(), 1u);
}

TEST_F(ServerListFileTest, CreatesMissingFolders) {
    TServerListFile file(home.Path() + "/a/b/Server.xml");
    file.SaveServerListFile(tree);
    EXPECT_EQ(ReadWholeFile(file.Path()), test::WriteXml(tree));
}

// Covers two ways a load can fail: bytes the parser rejects, and a well-formed file whose load is
// stopped by a factory that throws.
TEST_F(ServerListFileTest, AFileThatFailedToLoadIsKeptAsideBeforeTheNextSave) {
    struct Case {
        const char* what;
        std::string content;
        bool factoryThrows;
    };
    const Case cases[] = {
        {"unparsable XML", std::string("\xFF\xFE<\0S\0", 6), false},
        {"a load cut short by the server list", test::WriteXml(tree), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is rebuilt for each case, so a broken-file copy left by the previous case is
        // not counted.
        fs::remove_all(folder);
        fs::create_directories(folder);
        TServerListFile file;
        { std::ofstream(file.Path(), std::ios::binary) << c.content; }

        TTreeNodes nodes;
        TestServers loaded;
        TServerFactory factory = loaded.Factory();
        if (c.factoryThrows)
            factory = [](const std::string&) -> TServerInfo* { throw std::runtime_error("full"); };
        EXPECT_ANY_THROW(file.LoadServerListFile(factory, nodes));
        EXPECT_TRUE(file.KeepsBrokenFile());

        TTreeNodes fresh;
        fresh.AddChild(nullptr, "New group", TreeImage::Group);
        file.SaveServerListFile(fresh);
        file.SaveServerListFile(fresh);  // one copy is enough

        std::vector<std::string> entries = FolderEntries(folder);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0], "Server.xml");
        // rfind with position 0 is a starts-with test, because the suffix after "broken-" is not
        // fixed.
        EXPECT_EQ(entries[1].rfind("Server.xml.broken-", 0), 0u) << entries[1];
        EXPECT_EQ(ReadWholeFile(folder + "/" + entries[1]), c.content);
        // The copy gets the same private mode as the list itself.
        EXPECT_EQ(FileMode(folder + "/" + entries[1]), 0600u);
        EXPECT_EQ(ReadWholeFile(file.Path()), test::WriteXml(fresh));
        // After the save has copied the broken file aside, the flag is cleared, which is why the
        // second save adds no further copy.
        EXPECT_FALSE(file.KeepsBrokenFile());
    }
}

// A successful load does not set the broken-file flag, so the following save leaves only
// Server.xml.
TEST_F(ServerListFileTest, AGoodLoadKeepsNoCopy) {
    TServerListFile file;
    file.SaveServerListFile(tree);
    TTreeNodes nodes;
    TestServers loaded;
    file.LoadServerListFile(loaded.Factory(), nodes);
    EXPECT_FALSE(file.KeepsBrokenFile());
    file.SaveServerListFile(nodes);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"Server.xml"});
}

}  // namespace
}  // namespace quenvar
