#pragma once

#include <memory>
#include <string>
#include <vector>

namespace quenvar {

class TServerInfo;

// One node of the server tree: a group, a registered server or a page of a server's view.
// Nodes are owned by their parent (top-level nodes by the tree's hidden root), so a node's
// address stays the same for its whole life. The tree is used on the UI thread only.
class TTreeNode {
public:
    std::string Text;
    int ImageIndex = -1;
    int SelectedIndex = -1;
    TServerInfo* Data = nullptr;  // the server of a server node; not owned
    bool Expanded = false;

    TTreeNode() = default;
    TTreeNode(const TTreeNode&) = delete;
    TTreeNode& operator=(const TTreeNode&) = delete;

    // The parent node; none for a top-level node.
    TTreeNode* Parent() const;
    // 0 for a top-level node, the parent's level + 1 below it.
    int Level() const;
    // Position among the siblings.
    int Index() const;

    int Count() const { return static_cast<int>(children_.size()); }
    bool HasChildren() const { return !children_.empty(); }
    TTreeNode* Item(int index) const { return children_.at(static_cast<size_t>(index)).get(); }

    // Adds a child at the end (or at position index); image and selected image both get image.
    TTreeNode* AddChild(std::string text, int image, TServerInfo* data = nullptr);
    TTreeNode* InsertChild(int index, std::string text, int image, TServerInfo* data = nullptr);

    // Deletes one child with everything below it.
    void DeleteChild(TTreeNode* child);
    void DeleteChildren() { children_.clear(); }

    // True when node is this node or lies below it.
    bool Contains(const TTreeNode* node) const;

    // Moves this node, with everything below it, to position index among the children of
    // newParent (clamped to the end). Refused (false) when newParent lies inside this node or
    // the node has no parent to be taken from.
    bool MoveTo(TTreeNode* newParent, int index);

    // Appends this node and everything below it in depth-first pre-order.
    void CollectSubtree(std::vector<TTreeNode*>& nodes);

private:
    TTreeNode* Adopt(int index, std::unique_ptr<TTreeNode> child);
    std::unique_ptr<TTreeNode> Release(TTreeNode* child);
    bool IsHiddenRoot() const { return parent_ == nullptr; }

    TTreeNode* parent_ = nullptr;
    std::vector<std::unique_ptr<TTreeNode>> children_;
};

}  // namespace quenvar
