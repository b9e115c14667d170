#pragma once

#include <string_view>

namespace quenvar {

// Orders strings by their ASCII-lower-cased bytes.
struct CaseInsensitiveLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

}  // namespace quenvar
