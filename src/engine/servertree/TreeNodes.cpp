/*
 * Wraps a hidden root node, so callers can name the top level with a null parent. Owner maps null
 * to the root, and each operation then delegates to TTreeNode. AllNodes collects every node in
 * tree order.
 */
#include "engine/servertree/TreeNodes.h"

#include <utility>

namespace quenvar {

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, std::string text, int image, TServerInfo* data) {
    return Owner(parent)->AddChild(std::move(text), image, data);
}

TTreeNode* TTreeNodes::InsertChild(TTreeNode* parent, int index, std::string text, int image,
                                   TServerInfo* data) {
    return Owner(parent)->InsertChild(index, std::move(text), image, data);
}

// A top-level node's parent_ is root_, so it can be moved like any other node; a null node gives
// false.
bool TTreeNodes::MoveTo(TTreeNode* node, TTreeNode* newParent, int index) {
    return node && node->MoveTo(Owner(newParent), index);
}

// Top-level nodes have a null Parent() and are deleted through root_. A node of another tree is
// not a child there, so the delete is ignored.
void TTreeNodes::Delete(TTreeNode* node) {
    if (!node)
        return;
    if (TTreeNode* parent = node->Parent())
        parent->DeleteChild(node);
    else
        root_.DeleteChild(node);
}

std::vector<TTreeNode*> TTreeNodes::AllNodes() const {
    std::vector<TTreeNode*> nodes;
    for (int i = 0; i < root_.Count(); ++i)
        root_.Item(i)->CollectSubtree(nodes);
    return nodes;
}

}  // namespace quenvar
