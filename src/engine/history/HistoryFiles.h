#pragma once

#include <string>

namespace quenvar {

class SqliteDatabase;

// File steps shared by the history operations. Failures raise HistoryError.

// Creates a new empty file beside path, named path + ".new-XXXXXX" (mode 0600); returns its name.
std::string CreateTemporarySibling(const std::string& path);

// Writes a consistent copy of the committed content of source into target, an empty file
// (VACUUM INTO: one read transaction, so a concurrent writer cannot tear the copy), and flushes it.
void CopyDatabaseInto(SqliteDatabase& source, const std::string& target);

// Moves source over target, then flushes the folder.
void ReplaceFile(const std::string& source, const std::string& target);

// Deletes a database file with its -wal, -shm and -journal companions; missing ones are fine.
void RemoveDatabaseFiles(const std::string& path);

// Flushes the folder entry of path (after a rename or an unlink).
void SyncFolderOf(const std::string& path);

}  // namespace quenvar
