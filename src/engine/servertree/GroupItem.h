#pragma once

#include <string>
#include <vector>

namespace quenvar {

// One entry of the indented group list that the group pickers show: the group's name and its
// indentation (-1: none; n > 0: n steps of the picker's indentation width).
struct TGroupItem {
    std::string Caption;
    int Indent = -1;

    bool operator==(const TGroupItem&) const = default;
};

using TGroupItems = std::vector<TGroupItem>;

}  // namespace quenvar
