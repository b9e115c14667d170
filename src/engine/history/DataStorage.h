#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace quenvar {

class SqliteDatabase;

// A database file on SQLite: the connection, its file name and the rules every connection of
// the program follows (WAL journal, synchronous NORMAL, a 10 s busy time-out, so a reader and a
// writer on the same file wait for each other instead of failing).
//
// The public operations lock the object, so a call from another thread never meets a connection
// half closed. Failures raise HistoryError.
class TDataStorage {
public:
    TDataStorage();
    virtual ~TDataStorage();
    TDataStorage(const TDataStorage&) = delete;
    TDataStorage& operator=(const TDataStorage&) = delete;

    // Does nothing here; a derived storage creates its tables.
    virtual void CreateSchema();

    // Opens the file, closing any file opened before. A missing file is created with its missing
    // folders and the schema, built under a temporary name and moved into place when complete,
    // so a failed creation never leaves a half-made file behind.
    virtual void Open(const std::string& fileName);

    // Closes the connection; the object can be opened again.
    void Close();

    bool IsOpen() const;
    std::string FileName() const;

    // How long a statement waits for another connection's lock before failing.
    static constexpr int kBusyTimeoutMs = 10000;
    // Sets that wait for this object's connection, now and after the next Open.
    void SetBusyTimeout(int milliseconds);
    int BusyTimeout() const;

protected:
    // The view's reader runs its queries on this object's connection.
    friend class THistoryReader;
    friend class TReportRanking;

    // The open connection; raises HistoryError when the object is closed.
    SqliteDatabase& Database();
    std::unique_lock<std::recursive_mutex> Lock() const;

    // Called on an existing file right after connecting, before anything is written to it:
    // raises HistoryError when the file is not one of this storage's databases.
    virtual void CheckSchema() {}

    // Called just before the connection closes (e.g. to drop prepared statements).
    virtual void BeforeClose() {}

private:
    void CreateFile(const std::string& fileName);
    void Connect(const std::string& fileName, int flags);
    void UseWriteAheadLog();
    void CloseConnection();

    mutable std::recursive_mutex mutex_;
    std::unique_ptr<SqliteDatabase> database_;
    std::string fileName_;
    int busyTimeoutMs_ = kBusyTimeoutMs;
};

}  // namespace quenvar
