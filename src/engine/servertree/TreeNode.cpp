/*
 * The node of the server tree. Each node owns its children as unique_ptrs in a vector and keeps a
 * raw pointer back to its parent. Adding, deleting a single child and moving all go through Adopt
 * and Release, which keep parent_ in step with ownership. Any node whose parent_ is null, whether
 * the hidden root or a node never added, counts as a hidden root, and Parent hides it, so
 * top-level nodes report no parent.
 */
#include "engine/servertree/TreeNode.h"

#include <algorithm>
#include <utility>

namespace quenvar {

// A node that was never added also has a null parent_ and returns none here.
TTreeNode* TTreeNode::Parent() const {
    // Top-level nodes hang below the tree's hidden root, which has no parent itself.
    return parent_ && !parent_->IsHiddenRoot() ? parent_ : nullptr;
}

// Counts the visible ancestors: a top-level node gives 0, and its child gives 1.
int TTreeNode::Level() const {
    int level = 0;
    for (const TTreeNode* node = Parent(); node; node = node->Parent())
        ++level;
    return level;
}

// Uses parent_ rather than Parent(), so a top-level node gets its position among the hidden root's
// children; a linear search.
int TTreeNode::Index() const {
    if (!parent_)
        return 0;
    const auto& siblings = parent_->children_;
    auto found = std::find_if(siblings.begin(), siblings.end(),
                              [this](const auto& sibling) { return sibling.get() == this; });
    return static_cast<int>(found - siblings.begin());
}

TTreeNode* TTreeNode::AddChild(std::string text, int image, TServerInfo* data) {
    return InsertChild(Count(), std::move(text), image, data);
}

// SelectedIndex gets the same image, so the node looks the same when it is selected.
TTreeNode* TTreeNode::InsertChild(int index, std::string text, int image, TServerInfo* data) {
    auto child = std::make_unique<TTreeNode>();
    child->Text = std::move(text);
    child->ImageIndex = image;
    child->SelectedIndex = image;
    child->Data = data;
    return Adopt(index, std::move(child));
}

// The unique_ptr that Release returns is dropped here, which destroys the child and its whole
// subtree. A pointer that is not one of this node's children is ignored.
void TTreeNode::DeleteChild(TTreeNode* child) {
    Release(child);
}

// Walks parent_ up to and including the hidden root, and is true for the node itself.
bool TTreeNode::Contains(const TTreeNode* node) const {
    for (; node; node = node->parent_)
        if (node == this)
            return true;
    return false;
}

// All checks come before Release, so a refused move leaves the tree untouched. Adopting into its
// own subtree would leave a detached cycle that no node owns.
bool TTreeNode::MoveTo(TTreeNode* newParent, int index) {
    if (!parent_ || !newParent || Contains(newParent))
        return false;
    TTreeNode* oldParent = parent_;
    std::unique_ptr<TTreeNode> self = oldParent->Release(this);
    newParent->Adopt(index, std::move(self));
    return true;
}

// The recursion goes as deep as the subtree does.
void TTreeNode::CollectSubtree(std::vector<TTreeNode*>& nodes) {
    nodes.push_back(this);
    for (auto& child : children_)
        child->CollectSubtree(nodes);
}

// The index is clamped: with 3 children, index 10 appends at 3 and index -1 inserts at 0.
TTreeNode* TTreeNode::Adopt(int index, std::unique_ptr<TTreeNode> child) {
    index = std::clamp(index, 0, Count());
    child->parent_ = this;
    return children_.insert(children_.begin() + index, std::move(child))->get();
}

// Gives null when child is not owned here. It clears parent_ so the released node counts as
// detached.
std::unique_ptr<TTreeNode> TTreeNode::Release(TTreeNode* child) {
    auto found = std::find_if(children_.begin(), children_.end(),
                              [child](const auto& owned) { return owned.get() == child; });
    if (found == children_.end())
        return nullptr;
    std::unique_ptr<TTreeNode> released = std::move(*found);
    children_.erase(found);
    released->parent_ = nullptr;
    return released;
}

}  // namespace quenvar
