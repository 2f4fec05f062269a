#pragma once

#include "Features/AIModels/ModelCatalog.h"
#include "Platform/Async/Continuation.h"
#include "Platform/Base/Handle.h"
#include "Platform/Storage/File.h"

namespace Harnwick {

/// Fills a model's partial file from the network. That file is all it takes to go on later, also after a crash: the
/// address names one revision, and the digest has the last word.
class ModelDownloadTransfer : Pinned {
public:
    using Progress = std::function<void(double fraction)>;

    /// Opens or makes the partial file and locks it. Throws when another window is writing it.
    explicit ModelDownloadTransfer(Path partialFile);

    const Path& partialFile() const { return path_; }

    /// Throws `HTTPError` when the connection fails, and `HarnwickError::cancelled()` for a pause.
    Task<> run(CatalogModel model, Progress progress);
    void pause();

private:
    Task<> receive(CatalogModel model, Progress progress);

    Path path_;
    std::shared_ptr<File> file_;
    std::optional<Continuation<>> done_;
    // A pause waits for the piece being written, so that the file and its lock are free once the pause is reported.
    bool writing_ = false;
    bool pauseRequested_ = false;
};

} // namespace Harnwick
