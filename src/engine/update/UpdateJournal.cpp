/*
 * Records the files and folders that a run of downloads created, as prefixed strings, and undoes
 * them on request. Rollback sorts a copy of the entries so that the "0=" file entries come before
 * the "1=" folder entries. It restores the files, then walks the folders in reverse order so that
 * inner folders are removed before their parents.
 */
#include "engine/update/UpdateJournal.h"

#include <algorithm>
#include <filesystem>

#include "platform/SpecialFolders.h"

namespace quenvar {

namespace {

constexpr const char* kFilePrefix = "0=";
constexpr const char* kFolderPrefix = "1=";

void RestoreFile(const std::string& path) {
    // Errors are captured and ignored, so a rollback goes on through every entry.
    std::error_code ignored;
    if (std::filesystem::exists(path + ".~up", ignored))
        std::filesystem::remove(path + ".~up", ignored);
    if (std::filesystem::exists(path + ".~bf", ignored)) {
        std::filesystem::remove(path, ignored);
        std::filesystem::rename(path + ".~bf", path, ignored);
    }
}

void RemoveEmptyFolder(const std::string& folder) {
    std::error_code ignored;
    // is_empty fails for a missing folder, so a folder that is already gone is skipped, and a
    // folder that still holds anything stays.
    if (std::filesystem::is_empty(folder, ignored))
        std::filesystem::remove(folder, ignored);
}

}  // namespace

void UpdateJournal::AddFile(const std::string& path) {
    entries_.push_back(kFilePrefix + path);
}

void UpdateJournal::AddFolder(const std::string& folder) {
    entries_.push_back(kFolderPrefix + AddBackslash(folder));
}

void UpdateJournal::Clear() {
    entries_.clear();
}

void Rollback(const UpdateJournal& journal) {
    std::vector<std::string> entries = journal.Entries();
    std::sort(entries.begin(), entries.end());
    // Sorted, files come before folders and a folder before the folders inside it; removing
    // folders from the end empties the inner ones first.
    for (const std::string& entry : entries)
        if (entry.rfind(kFilePrefix, 0) == 0)
            RestoreFile(entry.substr(2));
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->rfind(kFolderPrefix, 0) == 0)
            RemoveEmptyFolder(it->substr(2));
}

}  // namespace quenvar
