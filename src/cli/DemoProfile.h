#pragma once

#include <stdexcept>
#include <string>

namespace quenvar {

// Thrown when the demo's profile folder cannot be used; what() is one line for the user.
class DemoProfileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The demo's own profile folder, so that the demo never reads or writes the user's server list,
// options, history, error log or single-instance lock:
//
//   <root>/config   XDG_CONFIG_HOME (server list, options)
//   <root>/data     XDG_DATA_HOME (history databases, error log)
//   <root>          XDG_RUNTIME_DIR (the single-instance lock of this profile)
//
// The constructor prepares the folders and points the variables at them; it must run before
// anything reads them and before any thread starts.
class DemoProfile {
public:
    // "$XDG_RUNTIME_DIR/quenvar-demo", or "/tmp/quenvar-demo-<uid>" without a runtime folder.
    static std::string DefaultRoot();

    // Creates root with mode 0700, or takes it when it is a folder of this user (its mode is then
    // set to 0700). Refuses a symbolic link or a folder of another user: in a shared folder such
    // as /tmp that would hand the demo's files to someone else. Throws DemoProfileError.
    explicit DemoProfile(std::string root = DefaultRoot());

    const std::string& Root() const { return root_; }
    std::string ConfigHome() const { return root_ + "/config"; }
    std::string DataHome() const { return root_ + "/data"; }

private:
    static void MakePrivateFolder(const std::string& path);

    std::string root_;
};

}  // namespace quenvar
