#pragma once

#include <string>

#include "engine/servertree/GroupItem.h"
#include "engine/servertree/TreeNodes.h"

namespace quenvar {

enum class TNodeKind { None, Group, Server, Page };

// The kind of a node by its image; None for no node.
TNodeKind GetNodeKind(const TTreeNode* node);

// A group node itself, the parent of a server node, otherwise none.
TTreeNode* GetGroupNode(TTreeNode* node);

// Path key: the node's text, then "*" and the text of each ancestor up to the top level.
std::string GetNodePath(const TTreeNode* node);

// Path key of an entry of the indented group list: its caption, then "*" and the caption of each
// enclosing entry (the nearest earlier entry with a smaller indentation). Empty when the index
// is out of range.
std::string GetItemPath(const TGroupItems& items, int index);

// Index of the last entry whose path key and caption match the node; 0 when none matches or no
// node is given.
int FindGroupItemIndex(const TGroupItems& items, const TTreeNode* node);

// The last group node, in tree order, whose path key equals the entry's; none when the list is
// empty, the index is out of range or nothing matches. Only groups are considered: a server
// that bears a group's name must not become the parent of what the picker places.
TTreeNode* FindNodeByItem(const TTreeNodes& nodes, const TGroupItems& items, int index);

// The last node, in tree order, of the same kind, level, text and path key as a node of another
// tree; none when no node is given or nothing matches.
TTreeNode* FindSameNode(const TTreeNodes& nodes, const TTreeNode* node);

}  // namespace quenvar
