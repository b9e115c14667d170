#pragma once

#include <string>
#include <vector>

namespace quenvar {

// What one run of downloads changed on disk, so that a run that ends early can be undone:
// "0=<file>" for a downloaded file, "1=<folder>/" for a folder the run created.
class UpdateJournal {
public:
    void AddFile(const std::string& path);
    void AddFolder(const std::string& folder);
    void Clear();
    const std::vector<std::string>& Entries() const { return entries_; }

private:
    std::vector<std::string> entries_;
};

// Undoes a journal: files first, then folders, deepest first, each removed only when empty.
// A file with a "<file>.~up" companion loses the companion; one with a "<file>.~bf" backup gets
// the backup back. A downloaded file without companions stays.
void Rollback(const UpdateJournal& journal);

}  // namespace quenvar
