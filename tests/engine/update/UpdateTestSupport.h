/*
 * Helpers for the update tests. ScopedEnvironment records each variable's prior value before
 * changing it and restores all of them when destroyed. ManifestText builds a manifest with CRLF
 * line ends in the layout that TDownloadInfo parses.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quenvar::test {

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment() {
        // Restores in reverse order, so a name set twice ends up with the value it had before the
        // first Set.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }
    // Not copyable, since two copies would both restore the same variables.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void Set(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        // An absent variable is saved as nullopt, so the destructor unsets it instead of leaving
        // it set to an empty value.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The text of an update manifest.
inline std::string ManifestText(const std::string& version, const std::string& details,
                                const std::vector<std::pair<std::string, std::string>>& files) {
    std::string text =
        "[Update]\r\nVersion=" + version + "\r\nDetails=" + details + "\r\n[Files]\r\n";
    // Each file becomes one local=url line, and the URL may itself contain '='.
    for (const auto& [local, url] : files)
        text += local + "=" + url + "\r\n";
    return text;
}

}  // namespace quenvar::test
