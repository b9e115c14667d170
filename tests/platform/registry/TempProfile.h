#pragma once

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

// A temporary home folder for one test: HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR
// point into it while the object lives, and it is removed afterwards.
class TempProfile {
public:
    TempProfile() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quenvar-profile-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        Set("HOME", root_);
        Set("XDG_CONFIG_HOME", root_ + "/config");
        Set("XDG_DATA_HOME", root_ + "/data");
        Set("XDG_RUNTIME_DIR", root_ + "/run");
        std::filesystem::create_directories(root_ + "/run");
    }

    ~TempProfile() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    TempProfile(const TempProfile&) = delete;
    TempProfile& operator=(const TempProfile&) = delete;

    const std::string& Root() const { return root_; }
    std::string RegistryFile() const {
        return root_ + "/config/Ostrel Software/Quenvar/registry.reg";
    }
    std::string AutostartFile() const { return root_ + "/config/autostart/quenvar.desktop"; }

    // Sets (or with nullopt removes) a variable until the profile ends.
    void Set(const std::string& name, std::optional<std::string> value) {
        if (!saved_.count(name)) {
            const char* old = ::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }

private:
    std::string root_;
    std::map<std::string, std::optional<std::string>> saved_;
};
