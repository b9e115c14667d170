#pragma once

#include <optional>
#include <string>

namespace quenvar {

// The desktop's autostart entry of the program, a desktop entry file that starts a given
// executable when the user logs on.
class AutostartEntry {
public:
    explicit AutostartEntry(std::string path);

    // "<XDG_CONFIG_HOME>/autostart/quenvar.desktop"; throws RegistryError without a config folder.
    static std::string DefaultPath();

    const std::string& Path() const { return path_; }

    bool Exists() const;

    // The program the entry starts; empty when there is no entry. Throws RegistryError when the
    // file exists without a readable Exec line.
    std::optional<std::string> ReadProgram() const;

    // Writes the entry (atomically) so that it starts program. Throws RegistryError.
    void Write(const std::string& program) const;

    // True when there was an entry to remove. Throws RegistryError when it cannot be removed.
    bool Remove() const;

private:
    std::string path_;
};

}  // namespace quenvar
