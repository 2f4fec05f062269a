#pragma once

#include "Core/Persistence/RecordStore.h"
#include "Features/Downloads/DownloadReservations.h"
#include "Platform/Async/Continuation.h"
#include "Platform/Async/TaskScope.h"
#include "Platform/Observation/Observable.h"
#include "Platform/Web/WebDownload.h"

#include <map>
#include <set>

namespace Harnwick {

/// The downloads of one window: where each file goes, and a record of each in the local store. A name is
/// never handed out twice, also across windows, and no file is ever replaced.
class DownloadManager : Pinned {
public:
    /// One download of the engine, from the moment it asks for a destination until it ends.
    using DownloadID = std::uint64_t;

    struct Source {
        std::string suggestedFilename;
        std::optional<URL> url;
        std::optional<std::string> mimeType;
    };

    /// A download from a private tab, which waits for the user.
    struct PrivateConfirmation {
        std::string filename;
        Path destination;

        bool operator==(const PrivateConfirmation&) const = default;
    };

    /// Downloads that a record still calls running are marked failed, and what the engine left of failed ones is
    /// removed, the first time in the process.
    DownloadManager(RecordStore&, DownloadReservations&, Path directory);
    /// Refuses a private download that still waits, and fails those in flight.
    ~DownloadManager();

    /// Newest first, as last read.
    const std::vector<DownloadRecord>& items() const { return items_.get(); }
    const std::optional<PrivateConfirmation>& pendingPrivateConfirmation() const {
        return pendingPrivateConfirmation_.get();
    }
    /// Called with the name of every file of the engine's that is complete; not for those that the browser saves.
    std::function<void(const std::string& filename)> onCompleted;
    /// Called with a sentence for the user when a download of the engine's fails, or cannot be listed.
    std::function<void(const std::string& message)> onProblem;

    /// Made when it is missing; its permissions are the user's.
    Path directory() const;

    /// Takes a download of the engine through to its end. Dropped when the user refuses it, or the window closes.
    void receive(WebDownload, bool isPrivate);

    /// A free destination, recorded as downloading; for a private tab, once the user agrees. None: drop it.
    Task<std::optional<Path>> handle(DownloadID, Source, bool isPrivate);
    /// The same, for a file that is not the engine's.
    Task<std::optional<Path>> requestDestination(Source, bool isPrivate);
    void confirmPrivateDownload();
    void cancelPrivateDownload();

    /// The file's name, or none for a download that has no destination or is settled already.
    std::optional<std::string> finish(DownloadID);
    std::optional<std::string> complete(const Path& destination);
    void fail(DownloadID);

    /// For files that the browser makes itself. Each throws `FileError`, and then records nothing.
    Path saveData(std::string_view bytes, std::string_view filename, std::optional<URL> source,
                  std::optional<std::string> mimeType);
    /// Moves the file in, also from another file system.
    Path saveFile(const Path& from, std::string_view filename, std::optional<URL> source,
                  std::optional<std::string> mimeType);

    /// Reads the records again, and looks again, on a thread of its own, at which completed files are still there.
    void refresh();
    /// Observable. Whether the download's file was there at the last look, which the list does not wait for, so that
    /// a folder on a drive that stalls never holds the window: until the look ends, it is not.
    bool isOnDisk(const DownloadRecord&) const;
    /// Of the recorded files, whether or not they are still on disk.
    std::int64_t totalSize() const;
    /// Forgets the records; the files stay.
    void clearAll();

private:
    bool isTaken(const Path&) const;
    /// A free path in the folder, reserved until it is released.
    Path reserveUniquePath(std::string_view suggested);
    void release(const Path&);
    /// The record of a download to that path that is still running.
    std::optional<DownloadRecord> running(const Path& destination) const;
    void startRecord(const std::string& filename, const std::optional<URL>& source, const Path& destination,
                     std::optional<std::string> mimeType);
    void completeRecord(const Path& destination, const std::optional<URL>& source, std::optional<std::string> mimeType,
                        std::int64_t bytes);
    /// Fails the downloads that a record still calls running, and removes what the engine left of failed ones.
    void report(const std::string& message) const;
    void settleInterrupted();
    void removeRemains(const Path& destination);

    Table<DownloadRecord> records_;
    DownloadReservations& reservations_;
    const Path directory_;
    Observable<std::vector<DownloadRecord>> items_;
    Observable<std::set<std::string>> onDisk_;
    Observable<std::optional<PrivateConfirmation>> pendingPrivateConfirmation_;
    std::optional<Continuation<std::optional<Path>>> waiting_;
    std::map<DownloadID, Path> activeDestinations_;
    DownloadID nextID_ = 1;
    TaskScope tasks_;
    TaskScope looking_;
};

} // namespace Harnwick
