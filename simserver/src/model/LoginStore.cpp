/*
 * Holds logins in a map keyed by the lower-cased name, so Put, Find and Authenticate all lower the
 * name first, and Put with "SA" replaces "sa". Returned pointers address map entries and stay
 * valid until Clear or ResetToDefaults.
 */
#include "model/LoginStore.h"

#include "model/Text.h"

namespace qsim {

void LoginStore::ResetToDefaults() {
    logins_.clear();
    Put({"sa", "demo", true});
    Put({"monitor", "demo", false});
}

void LoginStore::Put(const SqlLogin& login) {
    logins_[LowerAscii(login.name)] = login;
}

const SqlLogin* LoginStore::Find(const std::string& name) const {
    const auto it = logins_.find(LowerAscii(name));
    return it == logins_.end() ? nullptr : &it->second;
}

const SqlLogin* LoginStore::Authenticate(const std::string& name,
                                         const std::string& password) const {
    const SqlLogin* login = Find(name);
    return login != nullptr && login->password == password ? login : nullptr;
}

}  // namespace qsim
