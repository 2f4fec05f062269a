#pragma once

#include "Features/AIModels/ModelCatalog.h"
#include "Platform/Async/Task.h"
#include "Platform/Base/Handle.h"
#include "Platform/Observation/Observable.h"
#include "Platform/Storage/File.h"

#include <map>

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

    explicit ModelDownloader(Path modelsDirectory) : modelsDirectory_(std::move(modelsDirectory)) {}

    /// Observable. Only what this downloader has done since it was made.
    Status status(const std::string& id) const;

    const Path& modelsDirectory() const { return modelsDirectory_; }
    Path localURL(std::string_view id) const;

    // These look at the files. They are observable: a change by any downloader counts, progress does not.
    bool isReady(std::string_view id) const;
    bool canResume(std::string_view id) const;
    std::int64_t installedSize() const;

    /// Goes on from an earlier attempt if it can, and ends when the model is verified and installed; at once when it
    /// is on its way already. A pause throws `HarnwickError::cancelled()`; cancelling the task is a pause too.
    Task<> download(CatalogModel model, NetworkTransparencyLog* log);
    void pause(const std::string& id);

    /// Removes the model and any partial download of it. Throws while it is being downloaded, in any window.
    void remove(const std::string& id);

private:
    Status interrupted(const std::string& id) const;
    void checkResources(const CatalogModel&, std::int64_t bytesAtHand) const;
    Task<> fetchAndInstall(CatalogModel model, ModelDownloadTransfer& transfer);

    Path modelsDirectory_;
    mutable std::map<std::string, Observable<Status>> statuses_;
    std::map<std::string, ModelDownloadTransfer*> transfers_;
};

} // namespace Harnwick
