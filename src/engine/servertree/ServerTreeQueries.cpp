/*
 * Classifies server-tree nodes by their image, and matches nodes across trees and against the
 * indented group list through path keys. A path key is built leaf first, joining texts with "*". A
 * tree node and the list entry at the same place therefore give the same key. The searches compare
 * these keys and keep the last match. None of these functions change the tree.
 */
#include "engine/servertree/ServerTreeQueries.h"

#include "engine/servertree/TreeImages.h"

namespace quenvar {

// The image decides alone: 0 is a group, 14 is a page, and -1 or 3 are servers.
TNodeKind GetNodeKind(const TTreeNode* node) {
    if (!node)
        return TNodeKind::None;
    if (node->ImageIndex == TreeImage::Group)
        return TNodeKind::Group;
    if (node->ImageIndex >= TreeImage::PageMonitor && node->ImageIndex <= TreeImage::PageAlerts)
        return TNodeKind::Page;
    return TNodeKind::Server;
}

// A top-level server gives none, because its Parent is null.
TTreeNode* GetGroupNode(TTreeNode* node) {
    switch (GetNodeKind(node)) {
        case TNodeKind::Group:
            return node;
        case TNodeKind::Server:
            return node->Parent();
        default:
            return nullptr;
    }
}

// A server "Db1" in group "Prod" inside top-level group "Europe" gives "Db1*Prod*Europe".
std::string GetNodePath(const TTreeNode* node) {
    if (!node)
        return {};
    std::string path = node->Text;
    for (const TTreeNode* ancestor = node->Parent(); ancestor; ancestor = ancestor->Parent())
        path += "*" + ancestor->Text;
    return path;
}

// Walks backwards; each earlier entry indented less than the last one added encloses it. For the
// entries A(-1), B(1), C(2), D(1), E(2), index 4 gives E, then D (1 < 2), skips B (1 is not < 1),
// then A (-1 < 1): "E*D*A".
std::string GetItemPath(const TGroupItems& items, int index) {
    if (index < 0 || index >= static_cast<int>(items.size()))
        return {};
    std::string path = items[index].Caption;
    int indent = items[index].Indent;
    for (int i = index - 1; i >= 0; --i) {
        if (items[i].Indent < indent) {
            path += "*" + items[i].Caption;
            indent = items[i].Indent;
        }
    }
    return path;
}

// 0 is also the index of the first entry, so "no match" cannot be told apart from a match on entry
// 0. The caption check comes first, so a path is built only for entries whose caption already
// matches.
int FindGroupItemIndex(const TGroupItems& items, const TTreeNode* node) {
    if (!node)
        return 0;
    const std::string path = GetNodePath(node);
    for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i)
        if (items[i].Caption == node->Text && GetItemPath(items, i) == path)
            return i;
    return 0;
}

// found is overwritten on every match, so the last group in tree order wins.
TTreeNode* FindNodeByItem(const TTreeNodes& nodes, const TGroupItems& items, int index) {
    if (index < 0 || index >= static_cast<int>(items.size()))
        return nullptr;
    const std::string path = GetItemPath(items, index);
    TTreeNode* found = nullptr;
    for (TTreeNode* node : nodes.AllNodes())
        if (GetNodeKind(node) == TNodeKind::Group && GetNodePath(node) == path)
            found = node;
    return found;
}

// Nodes of another tree are matched by value, not by pointer. The checks on kind, level and text
// come first, so GetNodePath runs only for candidates that already agree on them.
TTreeNode* FindSameNode(const TTreeNodes& nodes, const TTreeNode* node) {
    if (!node)
        return nullptr;
    const TNodeKind kind = GetNodeKind(node);
    const int level = node->Level();
    const std::string path = GetNodePath(node);
    TTreeNode* found = nullptr;
    for (TTreeNode* candidate : nodes.AllNodes()) {
        if (GetNodeKind(candidate) == kind && candidate->Level() == level &&
            candidate->Text == node->Text && GetNodePath(candidate) == path)
            found = candidate;
    }
    return found;
}

}  // namespace quenvar
