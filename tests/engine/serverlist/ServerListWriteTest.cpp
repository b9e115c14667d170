/*
 * Tests of WriteServerList. They check a byte-for-byte match with the stored example file, and a
 * round trip through ReadServerList that keeps nesting, ids and settings. They check that
 * groups-only output drops servers, that a password is written only when remembered, that text is
 * UTF-16LE with XML escaping and surrogate pairs, and what an empty tree gives. Written bytes are
 * compared directly or searched for UTF-16LE fragments made with Utf8ToUtf16Le.
 */
#include <gtest/gtest.h>

#include "RegistryTestSupport.h"
#include "engine/servertree/TreeImages.h"

namespace quenvar {
namespace {

using test::Outline;
using test::TestServers;
using test::WriteXml;

// These are the same settings that the read test expects from the example file.
TConnectionProperties SalesSettings() {
    TConnectionProperties settings;
    settings.ServerName = "SQL01\\SALES";
    settings.Alias = "Sales";
    settings.NetworkPacketSize = 4096;
    settings.ConectionTimeOut = 15;
    return settings;
}

TEST(WriteServerList, ExampleTreeGivesTheStoredFileByteForByte) {
    TestServers servers;
    TTreeNodes nodes;
    TTreeNode* top = nodes.AddChild(nullptr, "Microsoft SQL Server", TreeImage::Group);
    TTreeNode* production = nodes.AddChild(top, "Production", TreeImage::Group);
    TServerInfo* sales = servers.Add("{6F9619FF-8B86-4011-B42D-00C04FC964FF}", SalesSettings());
    TTreeNode* node = nodes.AddChild(production, "Sales", TreeImage::ServerIdle, sales);
    // The page node is added so that the byte-for-byte match also shows that pages are left out of
    // the file.
    nodes.AddChild(node, "Monitor", TreeImage::PageMonitor);

    EXPECT_EQ(WriteXml(nodes), test::FixtureBytes("example-server-list.xml"));
}

// Top / A (server with pages) / Inner / B, Top / Deep group chain with C at depth 3, D at the
// top level, a second top-level group.
class NestedTree : public ::testing::Test {
protected:
    NestedTree() {
        TTreeNode* top = nodes.AddChild(nullptr, "Top", TreeImage::Group);
        // The five pages run over the image values PageMonitor to PageAlerts.
        TTreeNode* a = AddServer(top, "A", 1);
        for (int image = TreeImage::PageMonitor; image <= TreeImage::PageAlerts; ++image)
            nodes.AddChild(a, "Page", image);
        TTreeNode* inner = nodes.AddChild(top, "Inner", TreeImage::Group);
        AddServer(inner, "B", 2);
        TTreeNode* deep = nodes.AddChild(inner, "Deep", TreeImage::Group);
        AddServer(deep, "C", 3);
        AddServer(nullptr, "D", 4);
        nodes.AddChild(nullptr, "Second", TreeImage::Group);
    }

    // All settings are derived from n so that every server differs. Example: n = 3 gives
    // authentication mode 1, login "sa", password "pw3", protocol 3, packet size 1536, time-outs
    // 13 and 23, encryption off, and is the only server with RememberPassword off.
    TTreeNode* AddServer(TTreeNode* parent, const std::string& name, int n) {
        TConnectionProperties settings;
        settings.ServerName = "HOST" + std::to_string(n) + "\\INST";
        settings.AuthenticationMode = n % 2;
        settings.LoginName = n % 2 ? "sa" : "";
        settings.Password = "pw" + std::to_string(n);
        settings.RememberPassword = n != 3;
        settings.Alias = name;
        settings.NetworkProtocol = n % 4;
        settings.NetworkPacketSize = 512 * n;
        settings.ConectionTimeOut = 10 + n;
        settings.ExecutionTimeOut = 20 + n;
        settings.Encryption = n % 2 == 0;
        TServerInfo* server = servers.Add("{ID-" + std::to_string(n) + "}", settings);
        return nodes.AddChild(parent, name, TreeImage::ServerIdle, server);
    }

    TestServers servers;
    TTreeNodes nodes;
};

// The pages under A do not appear in the outline of the copy, because they are not written.
TEST_F(NestedTree, RoundTripKeepsNestingOrderIdsAndSettingsButNotPages) {
    TestServers readServers;
    TTreeNodes copy;
    TServerListLoad load = test::ReadXml(WriteXml(nodes), copy, readServers);

    EXPECT_EQ(Outline(copy),
              "G Top\n  S A\n  G Inner\n    S B\n    G Deep\n      S C\nS D\nG Second\n");
    EXPECT_TRUE(load.Problems.empty());
    ASSERT_EQ(readServers.Count(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(readServers[i].ID, servers[i].ID);
        TConnectionProperties expected = servers[i].Settings;
        if (!expected.RememberPassword)
            expected.Password.clear();  // never stored
        EXPECT_EQ(readServers[i].Settings, expected) << servers[i].ID;
        // Each load entry's node carries the server that the read created for it, in the same
        // order.
        EXPECT_EQ(load.Servers[i].Node->Data, &readServers[i]);
    }
    // Writing the copy again gives the same file.
    EXPECT_EQ(WriteXml(copy), WriteXml(nodes));
}

TEST_F(NestedTree, GroupsOnlyLeavesServersOut) {
    TTreeNodes groups;
    TestServers none;
    // With the factory present, the empty server count shows that the file itself holds no server
    // elements. Deep still lands under Inner although its server sibling B is gone.
    test::ReadXml(WriteXml(nodes, true), groups, none);
    EXPECT_EQ(Outline(groups), "G Top\n  G Inner\n    G Deep\nG Second\n");
    EXPECT_EQ(none.Count(), 0u);
}

TEST(WriteServerList, PasswordIsStoredOnlyWhenRemembered) {
    struct Case {
        std::string password;
        bool remember;
        std::string element;
    };
    const Case cases[] = {
        {"secret", true, "<Password>78DA2B4E4D2E4A2D010008D10287</Password>"},
        {"", true, "<Password>78DA030000000001</Password>"},
        {"secret", false, "<Password/>"},
    };
    for (const Case& c : cases) {
        TestServers servers;
        TTreeNodes nodes;
        TConnectionProperties settings;
        settings.AuthenticationMode = 1;
        settings.Password = c.password;
        settings.RememberPassword = c.remember;
        nodes.AddChild(nullptr, "S", TreeImage::None, servers.Add("{X}", settings));
        // The fragment includes the four-blank indent and CRLF in UTF-16LE, so the check also
        // fixes the element's layout. A remembered empty password is still written encoded, while
        // a password that is not remembered gives an empty element.
        EXPECT_NE(WriteXml(nodes).find(Utf8ToUtf16Le("    " + c.element + "\r\n")),
                  std::string::npos)
            << c.element;
    }
}

// Escaping and Unicode are checked in attribute values and element text, and then a read-back must
// restore the exact settings.
TEST(WriteServerList, TextIsGenuineUtf16AndEscaped) {
    TestServers servers;
    TTreeNodes nodes;
    TConnectionProperties settings;
    settings.ServerName = "db&co<1>";
    settings.Alias = "Z\xC3\xBCrich Prod";          // ü
    settings.LoginName = "\xF0\x9F\x90\xA7 \"q\"";  // a penguin, beyond the basic plane
    nodes.AddChild(nullptr, "A \"quoted\" <&> group", TreeImage::Group);
    nodes.AddChild(nullptr, "Z\xC3\xBCrich Prod", TreeImage::None, servers.Add("{Z}", settings));

    const std::string bytes = WriteXml(nodes);
    auto contains = [&](const std::string& utf8) {
        return bytes.find(Utf8ToUtf16Le(utf8)) != std::string::npos;
    };
    EXPECT_TRUE(contains("Name=\"A &quot;quoted&quot; &lt;&amp;&gt; group\""));
    EXPECT_TRUE(contains("<ServerName>db&amp;co&lt;1&gt;</ServerName>"));
    EXPECT_NE(bytes.find(std::string("Z\0\xFC\0r\0i\0", 8)), std::string::npos);  // ü is FC 00
    EXPECT_NE(bytes.find("\x3D\xD8\x27\xDC"), std::string::npos);  // U+1F427 as a surrogate pair

    TTreeNodes copy;
    TestServers readServers;
    test::ReadXml(bytes, copy, readServers);
    EXPECT_EQ(Outline(copy), "G A \"quoted\" <&> group\nS Z\xC3\xBCrich Prod\n");
    // The read settings equal the original ones exactly, including the character outside the basic
    // plane.
    EXPECT_EQ(readServers[0].Settings, settings);
}

// An empty tree writes only the declaration and an empty root, with a BOM and CRLF line ends. A
// groups-only write of a tree that holds only a server gives the same bytes.
TEST(WriteServerList, EmptyTreeAndEmptyGroupCopy) {
    const std::string empty = "\xFF\xFE" + Utf8ToUtf16Le(
                                               "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
                                               "<ServerList/>\r\n");
    TTreeNodes nodes;
    EXPECT_EQ(WriteXml(nodes), empty);
    TestServers servers;
    // Image None makes this node a server, so the groups-only output leaves it out.
    nodes.AddChild(nullptr, "Lonely", TreeImage::None, servers.Add("{L}", {}));
    EXPECT_EQ(WriteXml(nodes, true), empty);
}

}  // namespace
}  // namespace quenvar
