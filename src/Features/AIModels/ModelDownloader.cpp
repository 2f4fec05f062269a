#include "Features/AIModels/ModelDownloader.h"

#include "Core/Utilities/ByteCount.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/AIModels/DeviceCapabilities.h"
#include "Features/AIModels/ModelDownloadTransfer.h"
#include "Features/AIModels/ModelFileInstaller.h"
#include "Features/Privacy/NetworkTransparencyLog.h"
#include "Platform/Async/Background.h"
#include "Platform/HTTP/HTTPMessage.h"
#include "Platform/Inference/GGUFFile.h"
#include "Platform/Observation/Effect.h"
#include "Platform/Storage/Files.h"

#include <fmt/format.h>

#include <cmath>

namespace Harnwick {
namespace {

constexpr std::int64_t spareDiskSpace = 64 << 20;

/// All windows' downloaders share the models folder.
Revision& folderRevision() {
    static Revision revision;
    return revision;
}

/// Where the files of the models folder are read, one at a time: a file whose reads stall holds up the next reading
/// of the folder, and neither the window nor the threads that other work shares.
WorkQueue& folderReader() {
    static auto* queue = new WorkQueue(1);
    return *queue;
}

Path partialFile(const Path& directory, std::string_view id) {
    return directory / fmt::format("{}.resume", id);
}

void discard(const Path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

/// In whole percent, so that a view hears of a hundred steps and not of every packet.
double shownProgress(double fraction) {
    return std::min((std::floor(fraction * 100) + 0.5) / 100, 0.99);
}

/// What a look at the folder's entries finds, without opening any.
struct Listing {
    /// Of each model file, by the name before ".gguf".
    std::map<std::string, std::int64_t> sizes;
    std::set<std::string> partials;
    std::int64_t installedBytes = 0;
};

Listing listing(const Path& directory) {
    Listing found;
    for (const auto& file : Files::list(directory)) {
        const auto size = GGUFFile::fileSize(file);
        if (file.extension() == ".gguf") {
            found.sizes[file.stem().string()] = size;
            found.installedBytes += size;
        } else if (file.extension() == ".resume" && size > 0) {
            found.partials.insert(file.stem().string());
        }
    }
    return found;
}

/// What the disk says before a download begins.
struct Footing {
    std::int64_t received = 0;
    std::optional<std::uint64_t> space;
};

} // namespace

ModelDownloader::ModelDownloader(Path modelsDirectory)
    : modelsDirectory_(std::move(modelsDirectory)),
      folderChanges_(onChange([] { return folderRevision().read(); }, [this](std::uint64_t) { refresh(); })) {
    refresh();
}

ModelDownloader::Status ModelDownloader::status(const std::string& id) const {
    return statuses_[id].get();
}

Path ModelDownloader::localURL(std::string_view id) const {
    return modelsDirectory_ / fmt::format("{}.gguf", id);
}

bool ModelDownloader::isReady(std::string_view id) const {
    const auto& known = contents_->isComplete;
    const auto found = known.find(std::string(id));
    return found != known.end() && found->second;
}

bool ModelDownloader::isChecking(std::string_view id) const {
    return !contents_->isListed || (ModelCatalog::item(id) && !contents_->isComplete.contains(std::string(id)));
}

bool ModelDownloader::hasFile(std::string_view id) const {
    return contents_->files.contains(std::string(id));
}

bool ModelDownloader::canResume(std::string_view id) const {
    return contents_->partials.contains(std::string(id));
}

std::int64_t ModelDownloader::installedSize() const {
    return contents_->installedBytes;
}

Task<> ModelDownloader::checked(std::string id) const {
    while (!co_await until(1h, [this, &id] { return !isChecking(id); })) {
    }
}

void ModelDownloader::refresh() {
    if (isReading_) {
        readsAgain_ = true;
        return;
    }
    reading_.spawn(read());
}

Task<> ModelDownloader::read() {
    isReading_ = true;
    const ScopeExit done([this] { isReading_ = false; });
    do {
        readsAgain_ = false;
        auto found = co_await folderReader().run([directory = modelsDirectory_] { return listing(directory); });
        // What a reading that began before a change found is not what is there now.
        if (readsAgain_)
            continue;
        Contents contents{.isListed = true,
                          .isComplete = contents_.get().isComplete,
                          .partials = std::move(found.partials),
                          .installedBytes = found.installedBytes};
        std::vector<std::string> unread;
        for (const auto& [id, size] : found.sizes)
            contents.files.insert(id);
        for (const auto& model : ModelCatalog::items()) {
            const auto size = found.sizes.contains(model.id) ? found.sizes.at(model.id) : 0;
            // Only a file of the right size is opened; until it is read, the earlier answer stands.
            if (GGUFFile::hasCompleteSize(size, model.fileSizeBytes))
                unread.push_back(model.id);
            else
                contents.isComplete[model.id] = false;
        }
        contents_.set(std::move(contents));
        for (const auto& id : unread) {
            const bool isWhole = co_await folderReader().run([file = localURL(id)] { return GGUFFile::isValid(file); });
            if (readsAgain_)
                break;
            auto now = contents_.get();
            now.isComplete[id] = isWhole;
            contents_.set(std::move(now));
        }
    } while (readsAgain_);
}

Task<> ModelDownloader::download(CatalogModel model, NetworkTransparencyLog* log) {
    auto& status = statuses_[model.id];
    if (status->isActive() || preparing_.contains(model.id))
        co_return;
    preparing_.insert(model.id);
    const ScopeExit prepared([&] { preparing_.erase(model.id); });
    const auto partial = partialFile(modelsDirectory_, model.id);
    // The folder may be on a drive that stalls: the window's thread neither opens nor measures anything in it.
    const auto footing = co_await background([directory = modelsDirectory_, partial] {
        Files::createDirectory(directory);
        return Footing{.received = GGUFFile::fileSize(partial), .space = Files::availableSpace(directory)};
    });
    checkResources(model, footing.received, footing.space);
    auto transfer = co_await background([directory = modelsDirectory_, partial] {
        Files::excludeFromBackup(directory);
        return std::make_unique<ModelDownloadTransfer>(partial);
    });

    transfers_[model.id] = transfer.get();
    // A download that goes on shows what it already has from the start, while the server is still asked for the rest.
    const auto received = footing.received;
    const auto fraction =
        model.fileSizeBytes > 0 ? double(std::min(received, model.fileSizeBytes)) / double(model.fileSizeBytes) : 0.0;
    status.set({.phase = Phase::downloading, .progress = shownProgress(fraction)});
    preparing_.erase(model.id);
    Status ending{.phase = Phase::paused};
    const ScopeExit end([&] {
        transfers_.erase(model.id);
        status.set(ending);
        folderRevision().changed();
    });
    if (log)
        log->record(
            {.destination = model.downloadURL.host(), .reason = "Model download", .dataCategory = "model weights"});

    std::exception_ptr failure;
    try {
        co_await fetchAndInstall(model, *transfer);
        ending = {.progress = 1};
        auto now = contents_.get();
        now.isComplete[model.id] = true;
        now.files.insert(model.id);
        now.partials.erase(model.id);
        contents_.set(std::move(now));
        co_return;
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    bool isInterrupted = false;
    try {
        std::rethrow_exception(failure);
    } catch (const HTTPError&) {
        isInterrupted = true;
        failure = std::make_exception_ptr(HarnwickError::downloadInterrupted());
    } catch (const std::exception& error) {
        const auto* known = dynamic_cast<const HarnwickError*>(&error);
        // A server that refuses to go on, for now, leaves what came before it for the next attempt.
        isInterrupted = known && known->kind() == HarnwickError::Kind::downloadInterrupted;
        if (!isInterrupted && (!known || known->kind() != HarnwickError::Kind::cancelled))
            ending = {.error = error.what()};
    }
    // A failed or rejected file is never resumed; a pause or an interruption keeps what came.
    const bool keeps = !ending.error;
    const bool canGoOn = co_await background([partial, keeps] {
        if (!keeps)
            discard(partial);
        return keeps && GGUFFile::fileSize(partial) > 0;
    });
    auto now = contents_.get();
    if (canGoOn)
        now.partials.insert(model.id);
    else
        now.partials.erase(model.id);
    contents_.set(std::move(now));
    if (isInterrupted) {
        ending = {.error = fmt::format("Download interrupted. {} when your connection is available.",
                                       canGoOn ? "Resume" : "Retry")};
    }
    std::rethrow_exception(failure);
}

void ModelDownloader::checkResources(const CatalogModel& model, std::int64_t bytesAtHand,
                                     std::optional<std::uint64_t> space) const {
    if (!DeviceCapabilities::memory().canFit(model.estimatedRAMBytes))
        throw HarnwickError::modelOutOfMemory(model.name);
    const auto required = model.fileSizeBytes - bytesAtHand + spareDiskSpace;
    if (space && std::cmp_less(*space, required)) {
        throw HarnwickError::storage(fmt::format(
            "Not enough free space. Free at least {} before downloading this model.", ByteCount::string(required)));
    }
}

Task<> ModelDownloader::fetchAndInstall(CatalogModel model, ModelDownloadTransfer& transfer) {
    auto& status = statuses_[model.id];
    co_await transfer.run(model, [&](double fraction) {
        status.set({.phase = Phase::downloading, .progress = shownProgress(fraction)});
    });
    status.set({.phase = Phase::verifying, .progress = status->progress});
    co_await background(
        [model, staged = transfer.partialFile(), destination = localURL(model.id)](const std::stop_token& stop) {
            ModelFileInstaller::install(staged, destination, model.fileSizeBytes, model.sha256, stop);
        });
}

void ModelDownloader::pause(const std::string& id) {
    if (const auto found = transfers_.find(id); found != transfers_.end())
        found->second->pause();
}

bool ModelDownloader::isRemoving(const std::string& id) const {
    return removing_->contains(id);
}

bool ModelDownloader::isRemoving() const {
    return !removing_->empty();
}

Task<> ModelDownloader::remove(std::string id) {
    if (isRemoving(id))
        co_return;
    if (statuses_[id]->isActive())
        throw HarnwickError::storage("Pause the download before deleting this model.");
    auto removing = removing_.get();
    removing.insert(id);
    removing_.set(std::move(removing));
    const ScopeExit removed([this, &id] {
        auto now = removing_.get();
        now.erase(id);
        removing_.set(std::move(now));
    });
    // Behind any reading of the folder, which may be held by a file that stalls; the window waits for neither.
    const bool isHeld = co_await folderReader().run([partial = partialFile(modelsDirectory_, id), file = localURL(id)] {
        if (Files::exists(partial) && !File(partial, File::Mode::read).tryLock())
            return true;
        Files::remove(file);
        discard(partial);
        return false;
    });
    if (isHeld)
        throw HarnwickError::storage("Pause the download before deleting this model.");
    statuses_[id].set({});
    auto now = contents_.get();
    now.isComplete[id] = false;
    now.files.erase(id);
    now.partials.erase(id);
    contents_.set(std::move(now));
    folderRevision().changed();
}

} // namespace Harnwick
