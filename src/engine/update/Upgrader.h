#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "engine/update/DownloadInfo.h"
#include "engine/update/HttpTransfer.h"
#include "engine/update/ProgressEx.h"
#include "engine/update/UpdateJournal.h"
#include "engine/update/UpgradeOutcome.h"

namespace quenvar {

// Asks the update manifest whether a newer version exists and downloads the files it lists,
// reporting progress by events. It never runs what it downloads: OnFinish tells the owner that
// every file is in place. A run that ends early is undone from its journal.
//
// Every operation runs on the calling thread and returns when done, so callers with a user
// interface call them on a worker thread. The events are raised on that thread. Stop may be
// called from any thread; the running transfer ends at its next progress report (within about a
// second, also while the server sends nothing).
class TUpgrader {
public:
    using ProgressEvent = std::function<void(const TProgressEx& progress, uint32_t statusCode,
                                             const std::string& statusText)>;
    using Progress2Event =
        std::function<void(int singleProgress, int multiProgress, uint32_t remnantTime,
                           uint32_t speed, uint32_t statusCode, const std::string& statusText)>;
    using FileEvent =
        std::function<void(const std::string& url, const std::string& localfile, int64_t size)>;
    using FinishEvent = std::function<void()>;

    // The status code of every progress report; its text is the URL being fetched.
    static constexpr uint32_t kStatusDownloadingData = 5;

    // Deletes a leftover "~upgrader.exe" beside the executable, as the older self-updater left.
    TUpgrader();
    virtual ~TUpgrader() = default;
    TUpgrader(const TUpgrader&) = delete;
    TUpgrader& operator=(const TUpgrader&) = delete;

    std::string UpdateInfoURL;
    std::string CurrentVersion;
    // Of the last manifest read; read them after CheckForUpdate returned.
    std::string LatestVersion;
    std::string Info;

    // Assign before the first operation.
    ProgressEvent OnProgress;
    Progress2Event OnProgress2;
    FileEvent OnFileBegin;
    FileEvent OnFileEnd;
    FinishEvent OnFinish;

    // Reads the manifest at UpdateInfoURL; true when it lists files and its version differs from
    // CurrentVersion. Raises UpdateError when the manifest cannot be fetched.
    bool CheckForUpdate(TDownloadInfo* target = nullptr);

    // Downloads every file of the manifest (or of a freshly read one when none is given).
    virtual TUpgradeOutcome Upgrade(const TDownloadInfo* manifest = nullptr);

    // Upgrade, unless an operation is running already.
    TUpgradeOutcome Start(const TDownloadInfo* manifest = nullptr);

    // Asks the running operation to end.
    void Stop();

    bool Stopped() const { return stopped_; }

    // The size a HEAD request reports for url, or -1.
    int64_t GetRemoteFileSize(const std::string& url) const;

    // The journal of the last run of Upgrade.
    UpdateJournal Journal() const;

private:
    bool CheckManifest(TDownloadInfo* target);
    TDownloadInfo ReadManifest(const std::string& url);
    bool StopAsked() const;
    TUpgradeOutcome DownloadAll(const TDownloadInfo& manifest);
    HttpTransfer::Result DownloadFile(const std::string& url, const std::string& local);
    void CreateMissingFolders(const std::string& folder);
    bool ReportProgress(int64_t progress, int64_t maximum, const std::string& statusText);

    std::atomic<bool> stopped_{true};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> running_{false};
    std::string exeFolder_;
    TProgressEx progress_;
    int64_t completedBytes_ = 0;
    mutable std::mutex journalLock_;
    UpdateJournal journal_;
};

}  // namespace quenvar
