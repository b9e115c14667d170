#include "engine/notify/EmailAddress.h"

namespace quenvar {

bool IsValidEmail(const std::string& address) {
    size_t at = address.find('@');
    if (at == std::string::npos || at == 0)
        return false;
    std::string domain = address.substr(at + 1);
    size_t dot = domain.find('.');
    // A dot with at least one character before it and one after it.
    return dot != std::string::npos && dot >= 1 && dot + 1 < domain.size();
}

}  // namespace quenvar
