#pragma once

#include "Features/AIModels/ModelCatalog.h"
#include "Platform/Async/Task.h"
#include "Platform/Async/TaskScope.h"
#include "Platform/Base/Handle.h"
#include "Platform/Base/Subscription.h"
#include "Platform/Observation/Observable.h"
#include "Platform/Storage/File.h"

#include <map>
#include <set>

namespace Harnwick {

class ModelDownloadTransfer;
class NetworkTransparencyLog;

/// Fetches catalog models into the models folder, of which it is the only writer.
class ModelDownloader : Pinned {
public:
    enum class Phase { idle, downloading, verifying, paused };

    struct Status {
        Phase phase = Phase::idle;
        /// At most 0.99 until the model is installed.
        std::optional<double> progress;
        /// The sentence for the last failure.
        std::optional<std::string> error;

        bool isActive() const { return phase == Phase::downloading || phase == Phase::verifying; }
        bool operator==(const Status&) const = default;
    };

    /// Begins reading the folder.
    explicit ModelDownloader(Path modelsDirectory);

    /// Observable. Only what this downloader has done since it was made.
    Status status(const std::string& id) const;

    const Path& modelsDirectory() const { return modelsDirectory_; }
    Path localURL(std::string_view id) const;

    // These answer from the last reading of the folder, which runs on a thread of its own after each change that a
    // downloader makes, in any window, so that a file on a drive that stalls never holds the window. They are
    // observable: a new answer counts, progress does not. Until the first answer for a model, it is not ready and
    // `isChecking` holds.
    bool isReady(std::string_view id) const;
    bool isChecking(std::string_view id) const;
    /// Whether a file stands where the model's would, whole or not.
    bool hasFile(std::string_view id) const;
    bool canResume(std::string_view id) const;
    std::int64_t installedSize() const;
    /// Ends once the model is no longer being checked, however long its file takes to answer.
    Task<> checked(std::string id) const;
    /// Reads the folder again, for what other programs may have changed there. Earlier answers stand until then.
    void refresh();

    /// Goes on from an earlier attempt if it can, and ends when the model is verified and installed; at once when it
    /// is on its way already. A pause throws `HarnwickError::cancelled()`; cancelling the task is a pause too.
    Task<> download(CatalogModel model, NetworkTransparencyLog* log);
    void pause(const std::string& id);

    /// Removes the model and any partial download of it, on the folder's own thread. Throws while it is being
    /// downloaded, in any window. A second call while one runs ends at once.
    Task<> remove(std::string id);
    /// Observable. Whether a removal of the model, or of any model, is under way in this window.
    bool isRemoving(const std::string& id) const;
    bool isRemoving() const;

private:
    /// What the last reading of the folder found.
    struct Contents {
        /// Whether the entries have been looked at.
        bool isListed = false;
        /// For each catalog model whose file has been read, whether it is whole.
        std::map<std::string, bool> isComplete;
        std::set<std::string> files;
        std::set<std::string> partials;
        std::int64_t installedBytes = 0;

        bool operator==(const Contents&) const = default;
    };

    Task<> read();
    void checkResources(const CatalogModel&, std::int64_t bytesAtHand, std::optional<std::uint64_t> space) const;
    Task<> fetchAndInstall(CatalogModel model, ModelDownloadTransfer& transfer);

    Path modelsDirectory_;
    mutable std::map<std::string, Observable<Status>> statuses_;
    std::map<std::string, ModelDownloadTransfer*> transfers_;
    /// Downloads that are looking at the disk before they begin.
    std::set<std::string> preparing_;
    Observable<Contents> contents_;
    Observable<std::set<std::string>> removing_;
    bool isReading_ = false;
    bool readsAgain_ = false;
    Subscription folderChanges_;
    TaskScope reading_;
};

} // namespace Harnwick
