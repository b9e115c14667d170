/*
 * Tests of ReadServerList and ReadGroupItems on in-memory XML. They cover encoding detection,
 * nesting taken from Level attributes, case-insensitive names, how element text becomes numbers,
 * flags and strings, and the server state for password logins. They also cover ids that are
 * missing or repeated, reported problems, failing input, and reading without a factory. Most
 * inputs are built with the support helpers and checked through Outline and the created
 * TServerInfo objects.
 */
#include <gtest/gtest.h>

#include <set>

#include "RegistryTestSupport.h"
#include "engine/serverlist/ServerListError.h"
#include "engine/servertree/TreeImages.h"

namespace quenvar {
namespace {

using test::GroupXml;
using test::ListXml;
using test::Outline;
using test::ReadXml;
using test::ServerXml;
using test::TestServers;

// The server element's settings, read back from one child element text.
TConnectionProperties ReadSettings(const std::string& children) {
    // Wraps the children in one server element at level 0, so exactly one server should be
    // created.
    TTreeNodes nodes;
    TestServers servers;
    ReadXml(ListXml(ServerXml("S", 0, "{S}", children)), nodes, servers);
    EXPECT_EQ(servers.Count(), 1u);
    // Falls back to default settings when no server was made, so a failed read gives a failed
    // expectation instead of an out_of_range throw.
    return servers.Count() ? servers[0].Settings : TConnectionProperties{};
}

// A server element whose node text (its display name) is name.
std::string AliasedServer(const std::string& name, int level) {
    // The Alias child is what sets the node text, since the Name attribute alone does not. The
    // empty id makes the reader assign a fresh one.
    return ServerXml(name, level, "", "<Alias>" + name + "</Alias>");
}

std::string Utf16BigEndian(const std::string& littleEndianWithBom) {
    std::string swapped = littleEndianWithBom;
    // Swapping every byte pair turns the FF FE mark into FE FF and each code unit into big-endian
    // order. An odd last byte is left where it is.
    for (size_t i = 0; i + 1 < swapped.size(); i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    return swapped;
}

TEST(ReadServerList, FileOfTheWindowsProgramInEveryEncoding) {
    const std::string utf16 = test::FixtureBytes("example-server-list.xml");
    std::string utf8;
    // Starting at 2 skips the byte-order mark, and taking every second byte keeps the low byte of
    // each UTF-16LE unit.
    for (size_t i = 2; i < utf16.size(); i += 2)
        utf8 += utf16[i];  // the example is ASCII
    const std::pair<const char*, std::string> files[] = {
        {"UTF-16LE", utf16},
        {"UTF-16BE", Utf16BigEndian(utf16)},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + utf8},
        {"UTF-8", utf8},
    };
    for (const auto& [encoding, bytes] : files) {
        SCOPED_TRACE(encoding);
        TTreeNodes nodes;
        TestServers servers;
        TServerListLoad load = ReadXml(bytes, nodes, servers);

        // The file also holds a page under Sales, but reading builds no page nodes, so Sales is
        // the third and last node.
        EXPECT_EQ(Outline(nodes), "G Microsoft SQL Server\n  G Production\n    S Sales\n");
        ASSERT_EQ(servers.Count(), 1u);
        TConnectionProperties expected;
        expected.ServerName = "SQL01\\SALES";
        expected.Alias = "Sales";
        expected.NetworkPacketSize = 4096;
        expected.ConectionTimeOut = 15;
        EXPECT_EQ(servers[0].Settings, expected);
        EXPECT_EQ(servers[0].ID, "{6F9619FF-8B86-4011-B42D-00C04FC964FF}");
        EXPECT_EQ(servers[0].State(), TServerState::Unverified);
        EXPECT_EQ(load.ServersToConnect(), std::vector<TServerInfo*>{&servers[0]});
        TTreeNode* sales = nodes.AllNodes()[2];
        // Read servers get image None and not ServerIdle. The server's state, not the image,
        // carries its status here.
        EXPECT_EQ(sales->ImageIndex, TreeImage::None);
        EXPECT_EQ(sales->Data, &servers[0]);
        // Reading leaves every node expanded.
        for (TTreeNode* node : nodes.AllNodes())
            EXPECT_TRUE(node->Expanded) << node->Text;
    }
}

// Each element's Level is compared with the previous element's. In the second case, a is at level
// 0 and x at level 2 is a jump of two, so x is skipped. y at level 3 is deeper still and is
// skipped too, which makes 2 problems. b at level 1 then becomes a child of a.
TEST(ReadServerList, LevelsDecideTheNesting) {
    struct Case {
        const char* what;
        std::string entries;
        std::string outline;
        size_t skipped;
    };
    const Case cases[] = {
        {"first element is top-level whatever its level",
         GroupXml("a", 3) + GroupXml("b", 1) + GroupXml("c", 3), "G a\n  G b\n", 1},
        {"a jump of two is skipped, and so is what follows it deeper",
         GroupXml("a", 0) + GroupXml("x", 2) + GroupXml("y", 3) + GroupXml("b", 1), "G a\n  G b\n",
         2},
        {"going back up several steps",
         GroupXml("a", 0) + GroupXml("b", 1) + GroupXml("c", 2) + GroupXml("d", 3) +
             GroupXml("e", 1) + GroupXml("f", 0) + GroupXml("g", 1),
         "G a\n  G b\n    G c\n      G d\n  G e\nG f\n  G g\n", 0},
        {"siblings and servers inside groups",
         GroupXml("a", 0) + AliasedServer("s1", 1) + GroupXml("b", 1) + AliasedServer("s2", 2) +
             AliasedServer("s3", 0),
         "G a\n  S s1\n  G b\n    S s2\nS s3\n", 0},
        {"a missing or unreadable level is 0",
         GroupXml("a", 0) + GroupXml("b", 1) +
             "<Server Name=\"c\" Type=\"Group\"/><Server Name=\"d\" Level=\"1x\" Type=\"Group\"/>",
         "G a\n  G b\nG c\nG d\n", 0},
        {"a level below 0 is top-level",
         GroupXml("a", 0) + GroupXml("b", 1) + GroupXml("c", -1) + GroupXml("d", 1),
         "G a\n  G b\nG c\n  G d\n", 0},
    };
    for (const Case& c : cases) {
        TTreeNodes nodes;
        TestServers servers;
        TServerListLoad load = ReadXml(ListXml(c.entries), nodes, servers);
        EXPECT_EQ(Outline(nodes), c.outline) << c.what;
        // Each skipped element adds one entry to Problems.
        EXPECT_EQ(load.Problems.size(), c.skipped) << c.what;
    }
}

// Element and attribute names match in any case, and the root and entry element names are not
// checked. Attribute values do not match in any case: Type="group" does not make a group, so x is
// read as a server named by its alias. Of two ServerName elements, only the first counts.
TEST(ReadServerList, NamesAreMatchedWithoutRegardToCase) {
    const std::string xml =
        "<list>"
        "<item NAME=\"g\" level=\"0\" tYPE=\"Group\"/>"
        "<entry name=\"s\" LEVEL=\"1\" Id=\"{A}\"><servername>h1</servername>"
        "<SERVERNAME>second one is ignored</SERVERNAME><ALIAS>al</ALIAS>"
        "<conectiontimeout>7</conectiontimeout><rememberpassword>Y</rememberpassword></entry>"
        "<Server Name=\"x\" Level=\"0\" Type=\"group\"><Alias>not a group</Alias></Server>"
        "</list>";
    TTreeNodes nodes;
    TestServers servers;
    ReadXml(xml, nodes, servers);
    EXPECT_EQ(Outline(nodes), "G g\n  S al\nS not a group\n");
    ASSERT_EQ(servers.Count(), 2u);
    EXPECT_EQ(servers[0].ID, "{A}");
    EXPECT_EQ(servers[0].Settings.ServerName, "h1");
    EXPECT_EQ(servers[0].Settings.ConectionTimeOut, 7);
    EXPECT_TRUE(servers[0].Settings.RememberPassword);
}

TEST(ReadServerList, ElementValues) {
    // Only the element spelt ConectionTimeOut is the connection time-out.
    EXPECT_EQ(ReadSettings("<ConnectionTimeOut>30</ConnectionTimeOut>").ConectionTimeOut, 0);
    EXPECT_EQ(ReadSettings("<ConectionTimeOut>30</ConectionTimeOut>").ConectionTimeOut, 30);
    // Missing elements give empty, zero and false, not the dialog's defaults.
    EXPECT_EQ(ReadSettings(""), TConnectionProperties{});
    // Numbers are decimal; anything else is 0.
    struct Number {
        std::string text;
        int value;
    };
    // " 512 " shows that blanks around the number are allowed. "99999999999" does not fit in an
    // int and gives 0, as do "$10" and "4k".
    const Number numbers[] = {{"8192", 8192}, {" 512 ", 512}, {"-1", -1},        {"4k", 0},
                              {"$10", 0},     {"", 0},        {"99999999999", 0}};
    for (const Number& n : numbers)
        EXPECT_EQ(
            ReadSettings("<NetworkPacketSize>" + n.text + "</NetworkPacketSize>").NetworkPacketSize,
            n.value)
            << "'" << n.text << "'";
    // Booleans by their first character.
    struct Flag {
        std::string text;
        bool value;
    };
    // Only the first character counts, and only T, t, Y or y mean true. So "1" is false, and a
    // leading blank makes " True" false.
    const Flag flags[] = {{"True", true},   {"t", true},     {"Yes", true}, {"y", true},
                          {"False", false}, {"No", false},   {"1", false},  {"0", false},
                          {"", false},      {" True", false}};
    for (const Flag& f : flags)
        EXPECT_EQ(ReadSettings("<Encryption>" + f.text + "</Encryption>").Encryption, f.value)
            << "'" << f.text << "'";
    // Escaped text.
    EXPECT_EQ(ReadSettings("<LoginName>a&amp;b&lt;&#233;</LoginName>").LoginName, "a&b<\xC3\xA9");
}

// Only authentication mode 1 without a remembered password gives PasswordNeeded and the matching
// image, and leaves the server out of the connect list. Modes 0 and 2 connect whatever
// RememberPassword says.
TEST(ReadServerList, LoginWithoutRememberedPasswordWaitsForIt) {
    struct Case {
        int mode;
        bool remember;
        TServerState state;
        int image;
        bool connect;
    };
    const Case cases[] = {
        {0, false, TServerState::Unverified, TreeImage::None, true},
        {1, false, TServerState::PasswordNeeded, TreeImage::ServerPasswordNeeded, false},
        {1, true, TServerState::Unverified, TreeImage::None, true},
        {2, false, TServerState::Unverified, TreeImage::None, true},
    };
    for (const Case& c : cases) {
        std::string children = "<AuthenticationMode>" + std::to_string(c.mode) +
                               "</AuthenticationMode><RememberPassword>" +
                               (c.remember ? "True" : "False") + "</RememberPassword>";
        TTreeNodes nodes;
        TestServers servers;
        TServerListLoad load = ReadXml(ListXml(ServerXml("S", 0, "{S}", children)), nodes, servers);
        SCOPED_TRACE(std::to_string(c.mode) + (c.remember ? " remembered" : ""));
        // servers[0] uses at(), so this throws, and does not read garbage, if no server was
        // created.
        EXPECT_EQ(servers[0].State(), c.state);
        EXPECT_EQ(nodes.GetFirstNode()->ImageIndex, c.image);
        ASSERT_EQ(load.Servers.size(), 1u);
        EXPECT_EQ(load.Servers[0].MustConnect, c.connect);
        EXPECT_EQ(load.ServersToConnect().size(), c.connect ? 1u : 0u);
    }
}

// The node text is the Alias when there is one and otherwise the ServerName. The Name attribute
// "old text" is not used either way.
TEST(ReadServerList, NodeTextIsTheDisplayName) {
    TTreeNodes nodes;
    TestServers servers;
    ReadXml(ListXml(ServerXml("old text", 0, "{1}", "<ServerName>H1</ServerName>") +
                    ServerXml("old text", 0, "{2}", "<ServerName>H2</ServerName><Alias>A</Alias>")),
            nodes, servers);
    EXPECT_EQ(Outline(nodes), "S H1\nS A\n");
}

TEST(ReadServerList, BadPasswordIsReportedAndLoadingGoesOn) {
    // This value differs from the good one below only in its last hex digit, so decoding fails
    // after it has already produced text.
    const std::string bad =
        "<AuthenticationMode>1</AuthenticationMode><Password>78DA2B4E4D2E4"
        "A2D010008D10288</Password><RememberPassword>True</RememberPassword>";
    const std::string good = "<Password>78DA2B4E4D2E4A2D010008D10287</Password>";
    TTreeNodes nodes;
    TestServers servers;
    TServerListLoad load = ReadXml(
        ListXml(ServerXml("Broken", 0, "{1}", bad + "<Alias>Broken</Alias>") +
                ServerXml("Fine", 0, "{2}", good + "<Alias>Fine</Alias>") +
                ServerXml("Junk", 0, "{3}", "<Password>NOTHEX</Password><Alias>Junk</Alias>")),
        nodes, servers);
    // All three servers are still added to the tree even though two passwords failed.
    EXPECT_EQ(Outline(nodes), "S Broken\nS Fine\nS Junk\n");
    ASSERT_EQ(load.Problems.size(), 2u);
    // Each problem message names the server in double quotes, in the order the servers appear.
    EXPECT_NE(load.Problems[0].find("\"Broken\""), std::string::npos) << load.Problems[0];
    EXPECT_NE(load.Problems[1].find("\"Junk\""), std::string::npos) << load.Problems[1];
    EXPECT_EQ(servers[0].Settings.Password, "secret");  // what was decoded before the fault
    EXPECT_EQ(servers[1].Settings.Password, "secret");
    // Text that is not hex gives an empty password as well as a problem.
    EXPECT_EQ(servers[2].Settings.Password, "");
}

// " {ab-1} " matches {AB-1} once blanks and case are ignored, so it counts as a repeat and is
// replaced. "  " counts as missing. Only the first and fourth ids survive.
TEST(ReadServerList, MissingAndRepeatedIdsGetFreshOnes) {
    TTreeNodes nodes;
    TestServers servers;
    ReadXml(
        ListXml(ServerXml("a", 0, "{AB-1}") + ServerXml("b", 0) + ServerXml("c", 0, " {ab-1} ") +
                ServerXml("d", 0, "{CD-2}") + ServerXml("e", 0, "  ") + ServerXml("f", 0)),
        nodes, servers);
    ASSERT_EQ(servers.Count(), 6u);
    EXPECT_EQ(servers[0].ID, "{AB-1}");
    EXPECT_EQ(servers[3].ID, "{CD-2}");
    std::set<std::string> ids;
    for (size_t i = 0; i < servers.Count(); ++i) {
        ids.insert(servers[i].ID);
        if (i != 0 && i != 3) {
            // 38 is the length of a braced GUID: 36 characters plus two braces.
            EXPECT_EQ(servers[i].ID.size(), 38u) << servers[i].ID;
        }
    }
    // Six distinct ids show that every fresh id is unique and differs from the kept ones.
    EXPECT_EQ(ids.size(), 6u);
}

TEST(ReadServerList, UnreadableXmlLeavesAnEmptyTree) {
    const std::string inputs[] = {"", "<ServerList><Server Name=\"a\"", "not xml at all",
                                  "\xFF\xFE<"};
    for (const std::string& input : inputs) {
        TTreeNodes nodes;
        // A node added before the read shows that a failing read also clears what was already in
        // the tree.
        nodes.AddChild(nullptr, "before", TreeImage::Group);
        TestServers servers;
        EXPECT_THROW(ReadXml(input, nodes, servers), TServerListError) << input;
        EXPECT_TRUE(nodes.Empty());
        EXPECT_EQ(servers.Count(), 0u);
    }
}

// Without a factory, server elements are skipped but still count for nesting: b at level 1 stays
// under a after the server s, and c goes under b.
TEST(ReadServerList, WithoutFactoryOnlyGroupsAreBuilt) {
    TTreeNodes nodes;
    std::istringstream stream(
        ListXml(GroupXml("a", 0) + ServerXml("s", 1) + GroupXml("b", 1) + GroupXml("c", 2)));
    ReadServerList(nullptr, nodes, stream);
    EXPECT_EQ(Outline(nodes), "G a\n  G b\n    G c\n");
}

// The indentation of an item is twice the node's level minus one: level 0 gives -1, level 1 gives
// 1, level 2 gives 3. Servers are absent from the groups-only copy, and the earlier stale entry is
// replaced.
TEST(ReadGroupItems, IndentedListFromTheGroupCopy) {
    TTreeNodes tree;
    TTreeNode* top = tree.AddChild(nullptr, "Microsoft SQL Server", TreeImage::Group);
    TTreeNode* production = tree.AddChild(top, "Production", TreeImage::Group);
    TServerInfo server;
    tree.AddChild(production, "Sales", TreeImage::ServerIdle, &server);
    tree.AddChild(production, "Inner", TreeImage::Group);
    tree.AddChild(nullptr, "Archive", TreeImage::Group);

    TGroupItems items{{"stale", 5}};
    std::istringstream stream(test::WriteXml(tree, true));
    ReadGroupItems(items, stream);
    const TGroupItems expected{
        {"Microsoft SQL Server", -1}, {"Production", 1}, {"Inner", 3}, {"Archive", -1}};
    EXPECT_EQ(items, expected);
    // Item 2 is Inner, which is Production's second child, because Sales is child 0.
    EXPECT_EQ(FindNodeByItem(tree, items, 2), production->Item(1));
    EXPECT_EQ(FindGroupItemIndex(items, production), 1);

    std::istringstream broken("<ServerList>");
    EXPECT_THROW(ReadGroupItems(items, broken), TServerListError);
    // A failed read also empties the list.
    EXPECT_TRUE(items.empty());
}

}  // namespace
}  // namespace quenvar
