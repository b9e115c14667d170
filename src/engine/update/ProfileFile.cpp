/*
 * Parses INI text once into sections of key/value entries kept in file order, then answers lookups
 * by a linear, case-insensitive search. The constructor keeps duplicates, so the first section or
 * key of a name wins because it is found first. Unquoting and the length limit are applied only
 * when a value is read.
 */
#include "engine/update/ProfileFile.h"

#include <algorithm>
#include <cctype>

namespace quenvar {

namespace {

std::string_view Trim(std::string_view text) {
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Unquoted(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// The first count characters of UTF-8 text (continuation bytes do not count).
std::string FirstCharacters(std::string_view text, size_t count) {
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        bool startsCharacter = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        // A character is counted at its lead byte. When the lead byte of character number count
        // appears, the text before it is returned. With count 2, "aéb" gives "aé", because the two
        // bytes of "é" count once.
        if (startsCharacter && characters++ == count)
            return std::string(text.substr(0, i));
    }
    return std::string(text);
}

}  // namespace

ProfileFile::ProfileFile(std::string_view text) {
    // Drops a UTF-8 byte order mark so that a section header on the first line is still
    // recognised.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    Section* current = nullptr;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        // Lines end at "\n", and Trim removes a "\r" before it; only ";" starts a comment.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            size_t close = line.find(']');
            // A header without "]" takes the rest of the line as its name.
            std::string name(Trim(
                line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1)));
            sections_.push_back({name, {}});
            current = &sections_.back();
            continue;
        }
        size_t equals = line.find('=');
        // Lines before the first section and lines without "=" are skipped. The key ends at the
        // first "=", so "a=b=c" gives key "a" and value "b=c".
        if (!current || equals == std::string_view::npos)
            continue;
        current->entries.push_back({std::string(Trim(line.substr(0, equals))),
                                    std::string(Trim(line.substr(equals + 1)))});
    }
}

const ProfileFile::Section* ProfileFile::FindSection(std::string_view name) const {
    for (const Section& section : sections_)
        if (SameName(section.name, name))
            return &section;
    return nullptr;
}

std::string ProfileFile::ReadString(std::string_view section, std::string_view key,
                                    const std::string& fallback) const {
    const Section* found = FindSection(section);
    if (!found)
        return fallback;
    for (const Entry& entry : found->entries)
        if (SameName(entry.key, key))
            return FirstCharacters(Unquoted(entry.value), kMaxValueCharacters);
    return fallback;
}

std::vector<std::string> ProfileFile::ReadKeys(std::string_view section) const {
    std::vector<std::string> keys;
    const Section* found = FindSection(section);
    if (!found)
        return keys;
    // Each name costs its length plus one. With 10-character names, 1 + 11 × 1489 = 16380 still
    // fits, and a 1490th name would reach 16391, so 1489 names are returned.
    size_t used = 1;  // the list's closing terminator
    for (const Entry& entry : found->entries) {
        used += entry.key.size() + 1;
        if (used > kKeyListBytes)
            break;
        keys.push_back(entry.key);
    }
    return keys;
}

}  // namespace quenvar
