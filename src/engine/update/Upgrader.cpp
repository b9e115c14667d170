/*
 * Drives the online update. It fetches and parses the manifest, decides whether it offers another
 * version, and then downloads every listed file to its expanded local path. A run checks every
 * address and path first, then reads every remote size, and writes only after that, so refusals
 * and unknown sizes leave the disk untouched. Each file and created folder is journalled so that a
 * failed or stopped run can be rolled back. Stop sets flags that the progress callback checks,
 * which aborts the current transfer.
 */
#include "engine/update/Upgrader.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/update/DownloadPolicy.h"
#include "engine/update/PathMacros.h"
#include "engine/update/UpdateError.h"
#include "platform/FileUtil.h"
#include "platform/SpecialFolders.h"

namespace quenvar {

namespace {

constexpr const char* kServerUnreachable = "The update server could not be resolved.";
// mkostemp creates files readable only by their owner; downloaded files are widened to this mode.
constexpr mode_t kDownloadedFileMode = 0644;

std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A new empty file made by mkstemp from a pattern ending in "XXXXXX"; removed again when this
// goes out of scope unless Keep was called.
class TemporaryFile {
public:
    // mkostemp rewrites the trailing XXXXXX in place, which is why a writable copy of the pattern
    // is made. O_CLOEXEC keeps the descriptor out of child processes.
    explicit TemporaryFile(const std::string& pattern) {
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ < 0)
            throw UpdateError("The file \"" + pattern +
                              "\" could not be created: " + std::strerror(errno));
        path_ = name.data();
    }
    ~TemporaryFile() {
        // The file is unlinked unless RenameTo has cleared the path, so an unfinished download
        // does not stay behind.
        Close();
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int Descriptor() const { return fd_; }
    const std::string& Path() const { return path_; }
    int Close() {
        // A second call returns 0 and does nothing, because fd_ is set to -1 here.
        int result = fd_ >= 0 ? ::close(fd_) : 0;
        fd_ = -1;
        return result;
    }
    // The file stays on disk under its new name.
    bool RenameTo(const std::string& target) {
        if (::rename(path_.c_str(), target.c_str()) != 0)
            return false;
        path_.clear();
        return true;
    }

private:
    int fd_ = -1;
    std::string path_;
};

std::string FileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

}  // namespace

TUpgrader::TUpgrader() {
    exeFolder_ = AddBackslash(ExtractFileDir(ExecutablePath()));
    std::error_code ignored;
    if (!exeFolder_.empty())
        std::filesystem::remove(exeFolder_ + "~upgrader.exe", ignored);
}

bool TUpgrader::CheckForUpdate(TDownloadInfo* target) {
    stopRequested_ = false;
    return CheckManifest(target);
}

bool TUpgrader::CheckManifest(TDownloadInfo* target) {
    // target is cleared first, so it stays empty on every false return and on a throw.
    if (target)
        target->Clear();
    // stopped_ is false only while the manifest is fetched, so a Stop during the fetch aborts it;
    // it is set back to true on both the normal path and the exception path.
    stopped_ = false;
    TDownloadInfo manifest;
    try {
        manifest = ReadManifest(UpdateInfoURL);
    } catch (...) {
        stopped_ = true;
        throw;
    }
    stopped_ = true;
    if (manifest.Lines.empty())
        return false;
    LatestVersion = manifest.Version;
    // Any version that differs from CurrentVersion counts as an update, not only a newer one.
    if (LatestVersion == CurrentVersion)
        return false;
    Info = manifest.Details;
    if (target)
        *target = manifest;
    return true;
}

TDownloadInfo TUpgrader::ReadManifest(const std::string& url) {
    // A blank address gives an empty manifest, which CheckManifest reports as no update.
    if (Trimmed(url).empty())
        return {};
    CheckDownloadUrl(url);
    TemporaryFile file(AddBackslash(TempFolderPath()) + "quenvar-manifest-XXXXXX");
    progress_.FileSize = progress_.FileDownloaded = 0;
    HttpTransfer::Result result =
        HttpTransfer::Download(url, file.Descriptor(), [&](int64_t received, int64_t expected) {
            return ReportProgress(received, expected, url);
        });
    file.Close();
    // Every failure, a stop included, is reported as an unreachable server; Upgrade tells a stop
    // apart through stopRequested_. The temporary file is removed when this function returns.
    if (!result.ok)
        throw UpdateError(kServerUnreachable);
    return TDownloadInfo::Parse(ReadWholeFile(file.Path()));
}

TUpgradeOutcome TUpgrader::Start(const TDownloadInfo* manifest) {
    // exchange sets the flag and returns its old value in one step, so only one of two concurrent
    // calls runs. RunningFlag clears the flag on every exit, exceptions included.
    if (running_.exchange(true))
        return {TUpgradeOutcome::Kind::Busy, "An update is running already."};
    struct RunningFlag {
        std::atomic<bool>& flag;
        ~RunningFlag() { flag = false; }
    } clearWhenDone{running_};
    return Upgrade(manifest);
}

void TUpgrader::Stop() {
    stopRequested_ = true;
    stopped_ = true;
}

// Stopped alone would lose a Stop that comes while a step of the run sets it back to false.
bool TUpgrader::StopAsked() const {
    return stopped_ || stopRequested_;
}

TUpgradeOutcome TUpgrader::Upgrade(const TDownloadInfo* manifest) {
    stopRequested_ = false;
    TDownloadInfo work;
    if (manifest) {
        work = *manifest;
    } else {
        bool found = false;
        try {
            found = CheckManifest(&work);
        } catch (const UpdateError&) {
            if (!stopRequested_)
                throw;
        }
        if (stopRequested_)
            return {TUpgradeOutcome::Kind::Stopped,
                    "The update was stopped. Nothing was downloaded."};
        if (!found)
            return {TUpgradeOutcome::Kind::NoUpdate, "There are no updates available"};
    }
    stopped_ = false;
    TUpgradeOutcome outcome = DownloadAll(work);
    stopped_ = true;
    return outcome;
}

TUpgradeOutcome TUpgrader::DownloadAll(const TDownloadInfo& manifest) {
    using Kind = TUpgradeOutcome::Kind;
    const size_t count = manifest.Lines.size();
    progress_ = {};
    progress_.FileCount = static_cast<int32_t>(count);
    try {
        // Every entry is checked before any file is requested, so one bad entry refuses the whole
        // run.
        for (size_t i = 0; i < count; ++i) {
            CheckDownloadUrl(manifest.Url(i));
            CheckLocalPath(manifest.LocalPath(i), ExpandPathMacros(manifest.LocalPath(i)));
        }
    } catch (const UpdateError& refusal) {
        return {Kind::Refused, std::string(refusal.what()) + " Nothing was downloaded."};
    }

    std::vector<int64_t> sizes;
    // Sizes come from HEAD requests and add up to TotalSize; one unreadable size ends the run
    // before anything is written.
    for (size_t i = 0; i < count; ++i) {
        int64_t size = GetRemoteFileSize(manifest.Url(i));
        if (size < 0)
            return {Kind::SizeUnknown, "The size of \"" + manifest.Url(i) +
                                           "\" could not be read from the update server. "
                                           "Nothing was downloaded."};
        sizes.push_back(size);
        progress_.TotalSize += size;
    }

    {
        std::lock_guard lock(journalLock_);
        journal_.Clear();
    }
    progress_.StartTick = CurrentTick();
    progress_.TotalDownloaded = 0;
    completedBytes_ = 0;

    TUpgradeOutcome outcome{Kind::Finished, {}};
    for (size_t i = 0; i < count; ++i) {
        // A Stop is noticed here between files, and inside a transfer through ReportProgress.
        if (StopAsked()) {
            outcome = {Kind::Stopped, {}};
            break;
        }
        const std::string url = manifest.Url(i);
        const std::string local = ExpandPathMacros(manifest.LocalPath(i));
        if (OnFileBegin)
            OnFileBegin(url, local, sizes[i]);
        HttpTransfer::Result result;
        try {
            CreateMissingFolders(ExtractFileDir(local));
            result = DownloadFile(url, local);
        } catch (const std::exception& error) {
            result.error = error.what();
        }
        if (result.ok) {
            std::lock_guard lock(journalLock_);
            journal_.AddFile(local);
            // Finished bytes advance by the HEAD size, not by the bytes actually received.
            completedBytes_ += sizes[i];
            progress_.TotalDownloaded = completedBytes_;
        }
        if (OnFileEnd)
            OnFileEnd(url, local, sizes[i]);
        // An abort counts as Stopped only while a stop is still asked; otherwise it falls through
        // to Failed.
        if (result.aborted && StopAsked()) {
            outcome = {Kind::Stopped, {}};
            break;
        }
        if (!result.ok) {
            outcome = {Kind::Failed, "The download of \"" + url + "\" to \"" + local +
                                         "\" failed: " + result.error + "."};
            break;
        }
    }

    if (outcome.kind == Kind::Finished) {
        if (OnFinish)
            OnFinish();
        return outcome;
    }
    // Works on a snapshot of the journal, so folders created for a file that then failed are
    // removed when empty.
    Rollback(Journal());
    if (outcome.kind == Kind::Stopped)
        outcome.message = "The update was stopped.";
    outcome.message += " The unfinished download was removed and the update rolled back.";
    return outcome;
}

void TUpgrader::CreateMissingFolders(const std::string& folder) {
    std::vector<std::string> missing;
    std::error_code ignored;
    // Climbs until it reaches an existing ancestor or the root. For /a/b/c with only /a present,
    // missing holds /a/b/c and /a/b, which are created as /a/b and then /a/b/c.
    for (std::filesystem::path path = folder;
         !path.empty() && !std::filesystem::exists(path, ignored); path = path.parent_path()) {
        missing.push_back(path.string());
        if (path == path.parent_path())
            break;
    }
    // Outermost first, each journalled as soon as it exists.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        std::error_code error;
        std::filesystem::create_directory(*it, error);
        // Folders made before the error are already journalled, so the rollback of the failed run
        // removes them.
        if (error)
            throw UpdateError("The folder \"" + *it +
                              "\" could not be created: " + error.message());
        std::lock_guard lock(journalLock_);
        journal_.AddFolder(*it);
    }
}

HttpTransfer::Result TUpgrader::DownloadFile(const std::string& url, const std::string& local) {
    // Into a temporary name beside the target first: a failed download never touches a file
    // that is already there.
    TemporaryFile part(AddBackslash(ExtractFileDir(local)) + "." + FileName(local) + ".~dl-XXXXXX");
    ::fchmod(part.Descriptor(), kDownloadedFileMode);
    progress_.FileSize = progress_.FileDownloaded = 0;
    HttpTransfer::Result result =
        HttpTransfer::Download(url, part.Descriptor(), [&](int64_t received, int64_t expected) {
            return ReportProgress(received, expected, url);
        });
    // The data is flushed and the descriptor closed before the rename, so write errors that appear
    // only at that point are not lost; errno comes from whichever call failed.
    if (result.ok && (::fsync(part.Descriptor()) != 0 || part.Close() != 0)) {
        result.ok = false;
        result.error = std::string("The file could not be written: ") + std::strerror(errno);
    }
    if (result.ok && !part.RenameTo(local)) {
        result.ok = false;
        result.error = std::string("The file could not be put in place: ") + std::strerror(errno);
    }
    if (result.aborted && result.error.empty())
        result.error = "The transfer was stopped";
    return result;
}

bool TUpgrader::ReportProgress(int64_t progress, int64_t maximum, const std::string& statusText) {
    progress_.FileDownloaded = progress;
    progress_.FileSize = maximum;
    // completedBytes_ holds the finished files, so the total keeps growing across files instead of
    // restarting.
    progress_.TotalDownloaded = completedBytes_ + progress;
    if (OnProgress)
        OnProgress(progress_, kStatusDownloadingData, statusText);
    if (OnProgress2) {
        TProgressFigures figures = ComputeProgressFigures(progress_, CurrentTick());
        OnProgress2(figures.SingleProgress, figures.MultiProgress, figures.RemnantTime,
                    figures.Speed, kStatusDownloadingData, statusText);
    }
    // Returning false makes HttpTransfer abort, which is how Stop reaches a running download.
    return !StopAsked();
}

int64_t TUpgrader::GetRemoteFileSize(const std::string& url) const {
    try {
        CheckDownloadUrl(url);
    } catch (const UpdateError&) {
        return -1;
    }
    return HttpTransfer::HeadContentLength(url);
}

UpdateJournal TUpgrader::Journal() const {
    // Returns a copy taken under the lock, so the caller gets a consistent list while downloads
    // keep adding entries.
    std::lock_guard lock(journalLock_);
    return journal_;
}

}  // namespace quenvar
