#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quenvar {

// An INI text read with the rules of the Windows profile-string functions: section and key names
// compare without regard to case, the first section and the first key of a name win, a value is
// trimmed, loses one pair of enclosing quotes and is cut to 2047 characters, and the list of key
// names of a section ends where it would pass 16384 bytes (each name counted with a terminator).
class ProfileFile {
public:
    static constexpr size_t kMaxValueCharacters = 2047;
    static constexpr size_t kKeyListBytes = 16384;

    explicit ProfileFile(std::string_view text);

    // The value of section/key, or fallback when either is missing.
    std::string ReadString(std::string_view section, std::string_view key,
                           const std::string& fallback = {}) const;
    // The key names of a section in file order.
    std::vector<std::string> ReadKeys(std::string_view section) const;

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };

    const Section* FindSection(std::string_view name) const;

    std::vector<Section> sections_;
};

}  // namespace quenvar
