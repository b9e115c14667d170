#pragma once

#include <string>
#include <vector>

#include "engine/servertree/TreeNode.h"

namespace quenvar {

// The node collection of one server tree: the top-level nodes and, through them, every node.
// "Tree order" is depth-first pre-order: a node before its children, children in their order.
class TTreeNodes {
public:
    TTreeNodes() = default;
    TTreeNodes(const TTreeNodes&) = delete;
    TTreeNodes& operator=(const TTreeNodes&) = delete;

    // Adds a node at the end of parent's children; a null parent adds a top-level node.
    TTreeNode* AddChild(TTreeNode* parent, std::string text, int image,
                        TServerInfo* data = nullptr);
    // Inserts a node as child number index of parent (null: top level).
    TTreeNode* InsertChild(TTreeNode* parent, int index, std::string text, int image,
                           TServerInfo* data = nullptr);

    // Moves node with its subtree to child number index of newParent (null: top level).
    // Refused (false) when newParent lies inside node.
    bool MoveTo(TTreeNode* node, TTreeNode* newParent, int index);

    // Deletes node with everything below it.
    void Delete(TTreeNode* node);
    void Clear() { root_.DeleteChildren(); }

    int TopCount() const { return root_.Count(); }
    TTreeNode* TopItem(int index) const { return root_.Item(index); }
    // The first top-level node; none when the tree is empty.
    TTreeNode* GetFirstNode() const { return root_.HasChildren() ? root_.Item(0) : nullptr; }

    // Every node in tree order.
    std::vector<TTreeNode*> AllNodes() const;
    // Number of nodes at all levels.
    int Count() const { return static_cast<int>(AllNodes().size()); }
    bool Empty() const { return !root_.HasChildren(); }

private:
    TTreeNode* Owner(TTreeNode* parent) { return parent ? parent : &root_; }

    // Hidden root: its children are the top-level nodes.
    TTreeNode root_;
};

}  // namespace quenvar
