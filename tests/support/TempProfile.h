#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quenvar::test {

// A temporary profile for one test: makes a fresh folder and points HOME, XDG_CONFIG_HOME,
// XDG_DATA_HOME and XDG_RUNTIME_DIR into it; the destructor restores the variables and removes
// the folder. Environment changes are process-wide: create it before starting threads.
//
//   <root>/home                 HOME
//   <root>/home/.config         XDG_CONFIG_HOME
//   <root>/home/.local/share    XDG_DATA_HOME
//   <root>/runtime              XDG_RUNTIME_DIR (mode 0700)
class TempProfile {
public:
    TempProfile();
    ~TempProfile();
    TempProfile(const TempProfile&) = delete;
    TempProfile& operator=(const TempProfile&) = delete;

    const std::string& Root() const { return root_; }
    // Root() + "/" + relative.
    std::string Path(const std::string& relative) const;
    std::string Home() const;
    std::string ConfigHome() const;
    std::string DataHome() const;
    std::string RuntimeDir() const;

private:
    void SetVariable(const char* name, const std::string& value);

    std::string root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace quenvar::test
