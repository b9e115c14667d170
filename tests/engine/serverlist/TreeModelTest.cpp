/*
 * Tests of the tree model and its queries on a small fixed tree. They cover parent, level, index
 * and count, pre-order traversal, and moving, inserting and deleting nodes. They also cover how a
 * node's kind follows its image, finding the group of a node, and path keys joined with '*' for
 * nodes and for indented group-list entries. Further tests map between nodes and group-list
 * entries and find the matching node in another tree. The items list mirrors the fixture's groups
 * the way the server dialog's indented list does.
 */
#include <gtest/gtest.h>

#include "RegistryTestSupport.h"
#include "engine/servertree/ServerTreeQueries.h"
#include "engine/servertree/TreeImages.h"

namespace quenvar {
namespace {

using test::Outline;

// Microsoft SQL Server / Production / Sales (server with its pages), Microsoft SQL Server / Test,
// Archive / Old.
class SmallTree : public ::testing::Test {
protected:
    // The pages get the images PageMonitor through PageAlerts, which the outline shows as 12
    // through 16.
    SmallTree() {
        root = nodes.AddChild(nullptr, "Microsoft SQL Server", TreeImage::Group);
        production = nodes.AddChild(root, "Production", TreeImage::Group);
        sales = nodes.AddChild(production, "Sales", TreeImage::ServerIdle, &server);
        for (int image = TreeImage::PageMonitor; image <= TreeImage::PageAlerts; ++image)
            nodes.AddChild(sales, "Page" + std::to_string(image), image);
        monitorPage = sales->Item(0);
        testGroup = nodes.AddChild(root, "Test", TreeImage::Group);
        archive = nodes.AddChild(nullptr, "Archive", TreeImage::Group);
        old = nodes.AddChild(archive, "Old", TreeImage::Group);
    }

    TServerInfo server;
    TTreeNodes nodes;
    TTreeNode *root, *production, *sales, *monitorPage, *testGroup, *archive, *old;
    // The indented group list of this tree, as the server dialog gets it.
    const TGroupItems items{
        {"Microsoft SQL Server", -1}, {"Production", 1}, {"Test", 1}, {"Archive", -1}, {"Old", 1}};
};

TEST_F(SmallTree, NodesKnowTheirPlaceAndTreeOrderIsPreOrder) {
    EXPECT_EQ(root->Parent(), nullptr);
    EXPECT_EQ(sales->Parent(), production);
    EXPECT_EQ(monitorPage->Level(), 3);
    EXPECT_EQ(archive->Index(), 1);
    EXPECT_EQ(testGroup->Index(), 1);
    EXPECT_EQ(nodes.TopCount(), 2);
    // 11 nodes: the top group, Production, Sales, five pages, Test, Archive and Old.
    EXPECT_EQ(nodes.Count(), 11);
    EXPECT_EQ(Outline(nodes),
              "G Microsoft SQL Server\n  G Production\n    S Sales\n      P Page12\n"
              "      P Page13\n      P Page14\n      P Page15\n      P Page16\n  G Test\n"
              "G Archive\n  G Old\n");
}

// MoveTo takes the node, its new parent (null for the top level) and the index among the new
// siblings.
TEST_F(SmallTree, MovingKeepsNodeIdentityAndRefusesOwnSubtree) {
    // A group dropped onto another group becomes its first child, with everything below it.
    ASSERT_TRUE(nodes.MoveTo(production, archive, 0));
    EXPECT_EQ(production->Parent(), archive);
    EXPECT_EQ(sales->Level(), 2);
    EXPECT_EQ(sales->Data, &server);
    EXPECT_EQ(archive->Item(0), production);

    // After the first move Sales lies inside Archive, so moving Archive under it would make a
    // cycle and is refused, as is moving Archive under itself.
    EXPECT_FALSE(nodes.MoveTo(archive, sales, 0));
    EXPECT_FALSE(nodes.MoveTo(archive, archive, 0));
    EXPECT_EQ(archive->Parent(), nullptr);

    ASSERT_TRUE(nodes.MoveTo(old, nullptr, 0));
    EXPECT_EQ(nodes.GetFirstNode(), old);
    EXPECT_EQ(old->Level(), 0);

    nodes.InsertChild(archive, 0, "Inserted", TreeImage::Group);
    // Inserting at index 0 moves Production to index 1 without changing the node itself.
    EXPECT_EQ(production->Index(), 1);
    EXPECT_EQ(production->Text, "Production");

    // Deleting Archive removes its whole subtree: Inserted, Production, Sales and its pages.
    nodes.Delete(archive);
    EXPECT_EQ(Outline(nodes), "G Old\nG Microsoft SQL Server\n  G Test\n");
}

// Image 0 is a group and images 12 to 16 are pages. Every other value, including -1 and 17, counts
// as a server.
TEST_F(SmallTree, NodeKindFollowsTheImageAlone) {
    struct Case {
        int image;
        TNodeKind kind;
    };
    const Case cases[] = {{-1, TNodeKind::Server}, {0, TNodeKind::Group},  {1, TNodeKind::Server},
                          {4, TNodeKind::Server},  {9, TNodeKind::Server}, {11, TNodeKind::Server},
                          {12, TNodeKind::Page},   {16, TNodeKind::Page},  {17, TNodeKind::Server}};
    for (const Case& c : cases) {
        TTreeNode* node = nodes.AddChild(nullptr, "n", c.image);
        EXPECT_EQ(GetNodeKind(node), c.kind) << "image " << c.image;
    }
    EXPECT_EQ(GetNodeKind(nullptr), TNodeKind::None);
}

// A group is its own group node and a server's group is its parent. A top-level server and a page
// have none.
TEST_F(SmallTree, GroupNodeOfEachKind) {
    TTreeNode* topServer = nodes.AddChild(nullptr, "Loose", TreeImage::None);
    EXPECT_EQ(GetGroupNode(production), production);
    EXPECT_EQ(GetGroupNode(sales), production);
    EXPECT_EQ(GetGroupNode(topServer), nullptr);
    EXPECT_EQ(GetGroupNode(monitorPage), nullptr);
    EXPECT_EQ(GetGroupNode(nullptr), nullptr);
}

// A path key lists the texts from the node up to the top, joined with '*'.
TEST_F(SmallTree, PathKeysOfNodesAndOfListEntries) {
    EXPECT_EQ(GetNodePath(production), "Production*Microsoft SQL Server");
    EXPECT_EQ(GetNodePath(monitorPage), "Page12*Sales*Production*Microsoft SQL Server");
    EXPECT_EQ(GetNodePath(archive), "Archive");

    // The enclosing entry is the nearest earlier one with a smaller indentation, also after
    // the indentation went back up several steps.
    const TGroupItems deep{{"A", -1}, {"B", 1}, {"C", 3}, {"D", 5}, {"E", 1}, {"F", 3}, {"G", -1}};
    struct Case {
        int index;
        std::string path;
    };
    // Index 4, E, has indent 1. D, C and B are skipped because none of them has a smaller indent,
    // so A with -1 encloses it and the key is "E*A". Indexes outside the list give an empty key.
    const Case cases[] = {{0, "A"}, {3, "D*C*B*A"}, {4, "E*A"}, {5, "F*E*A"},
                          {6, "G"}, {-1, ""},       {7, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(GetItemPath(deep, c.index), c.path) << c.index;
}

TEST_F(SmallTree, GroupListEntryOfANode) {
    EXPECT_EQ(FindGroupItemIndex(items, production), 1);
    EXPECT_EQ(FindGroupItemIndex(items, old), 4);
    EXPECT_EQ(FindGroupItemIndex(items, GetGroupNode(sales)), 1);
    // A null node or one with no entry gives 0, the first entry, and not -1.
    EXPECT_EQ(FindGroupItemIndex(items, nullptr), 0);
    TTreeNode* unknown = nodes.AddChild(old, "Unknown", TreeImage::Group);
    EXPECT_EQ(FindGroupItemIndex(items, unknown), 0);

    // Two sibling groups of one name: the last entry.
    TGroupItems twins = items;
    twins.push_back({"Archive", -1});
    // When two entries match, the later one, index 5, is returned.
    EXPECT_EQ(FindGroupItemIndex(twins, archive), 5);
}

TEST_F(SmallTree, NodeOfAGroupListEntry) {
    EXPECT_EQ(FindNodeByItem(nodes, items, 1), production);
    EXPECT_EQ(FindNodeByItem(nodes, items, 4), old);
    EXPECT_EQ(FindNodeByItem(nodes, {}, 0), nullptr);
    // Index 5 is past the end of the list, so there is no node.
    EXPECT_EQ(FindNodeByItem(nodes, items, 5), nullptr);
    EXPECT_EQ(FindNodeByItem(nodes, TGroupItems{{"Nowhere", -1}}, 0), nullptr);

    // A server that bears the group's name, later in tree order, must not be taken for it.
    TServerInfo twin;
    // The server is added under the top group after Production, so it comes later in tree order,
    // yet the group is still found.
    nodes.AddChild(root, "Production", TreeImage::None, &twin);
    EXPECT_EQ(FindNodeByItem(nodes, items, 1), production);
}

TEST_F(SmallTree, SameNodeInAnotherTree) {
    TTreeNodes copy;
    TTreeNode* copyRoot = copy.AddChild(nullptr, "Microsoft SQL Server", TreeImage::Group);
    TTreeNode* copyProduction = copy.AddChild(copyRoot, "Production", TreeImage::Group);
    TTreeNode* copyArchive = copy.AddChild(nullptr, "Archive", TreeImage::Group);

    EXPECT_EQ(FindSameNode(nodes, copyProduction), production);
    EXPECT_EQ(FindSameNode(nodes, copyArchive), archive);
    EXPECT_EQ(FindSameNode(copy, production), copyProduction);
    // Test has no counterpart in the copy, so there is no match.
    EXPECT_EQ(FindSameNode(copy, testGroup), nullptr);
    EXPECT_EQ(FindSameNode(nodes, nullptr), nullptr);

    // Same text in another place does not match; of two equal groups the last one does; a
    // server of the group's name is not a group.
    TTreeNode* otherProduction = nodes.AddChild(archive, "Production", TreeImage::Group);
    // A group of the same name under Archive has a different path, so the original Production
    // still matches.
    EXPECT_EQ(FindSameNode(nodes, copyProduction), production);
    TTreeNode* secondProduction = nodes.AddChild(root, "Production", TreeImage::Group);
    TServerInfo twin;
    nodes.AddChild(root, "Production", TreeImage::None, &twin);
    // Of two groups with the same path, the later one wins, and the server of that name is passed
    // over.
    EXPECT_EQ(FindSameNode(nodes, copyProduction), secondProduction);
    EXPECT_NE(FindSameNode(nodes, copyProduction), otherProduction);
}

}  // namespace
}  // namespace quenvar
