#pragma once

#include <ostream>

#include "engine/servertree/TreeNodes.h"

namespace quenvar {

// Writes the tree as server list XML: UTF-16LE with byte-order mark, CR LF line ends, two blanks
// of indentation per depth. Every group and server node becomes one "Server" element under the
// root, in tree order, its depth in "Level"; page nodes are never written. With groupsOnly set,
// server nodes are left out too.
void WriteServerList(const TTreeNodes& nodes, std::ostream& stream, bool groupsOnly);

}  // namespace quenvar
