#pragma once

#include <map>
#include <string>

namespace qsim {

struct SqlLogin {
    std::string name;
    std::string password;
    bool sysadmin = false;
};

// The server's SQL logins. Names compare case-insensitively, passwords exactly.
// Not synchronised: the owner locks.
class LoginStore {
public:
    // sa/demo (sysadmin) and monitor/demo (not sysadmin).
    void ResetToDefaults();
    void Clear() { logins_.clear(); }
    // Adds or replaces a login.
    void Put(const SqlLogin& login);
    // The login when name and password match, otherwise none.
    const SqlLogin* Authenticate(const std::string& name, const std::string& password) const;
    const SqlLogin* Find(const std::string& name) const;

private:
    std::map<std::string, SqlLogin> logins_;  // by lower-case name
};

}  // namespace qsim
