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

} // namespace

ModelDownloader::Status ModelDownloader::status(const std::string& id) const {
    return statuses_[id].get();
}

Path ModelDownloader::localURL(std::string_view id) const {
    return modelsDirectory_ / fmt::format("{}.gguf", id);
}

bool ModelDownloader::isReady(std::string_view id) const {
    folderRevision().read();
    const auto* model = ModelCatalog::item(id);
    return GGUFFile::isComplete(localURL(id), model ? std::optional(model->fileSizeBytes) : std::nullopt);
}

bool ModelDownloader::canResume(std::string_view id) const {
    folderRevision().read();
    return GGUFFile::fileSize(partialFile(modelsDirectory_, id)) > 0;
}

std::int64_t ModelDownloader::installedSize() const {
    folderRevision().read();
    std::int64_t total = 0;
    for (const auto& file : Files::list(modelsDirectory_))
        total += file.extension() == ".gguf" ? GGUFFile::fileSize(file) : 0;
    return total;
}

Task<> ModelDownloader::download(CatalogModel model, NetworkTransparencyLog* log) {
    auto& status = statuses_[model.id];
    if (status->isActive())
        co_return;
    const auto partial = partialFile(modelsDirectory_, model.id);
    Files::createDirectory(modelsDirectory_);
    const auto received = GGUFFile::fileSize(partial);
    checkResources(model, received);
    Files::excludeFromBackup(modelsDirectory_);

    ModelDownloadTransfer transfer(partial);
    transfers_[model.id] = &transfer;
    // A download that goes on shows what it already has from the start, while the server is still asked for the rest.
    const auto fraction =
        model.fileSizeBytes > 0 ? double(std::min(received, model.fileSizeBytes)) / double(model.fileSizeBytes) : 0.0;
    status.set({.phase = Phase::downloading, .progress = shownProgress(fraction)});
    Status ending{.phase = Phase::paused};
    const ScopeExit end([&] {
        transfers_.erase(model.id);
        status.set(ending);
        folderRevision().changed();
    });
    if (log)
        log->record(
            {.destination = model.downloadURL.host(), .reason = "Model download", .dataCategory = "model weights"});

    try {
        co_await fetchAndInstall(model, transfer);
        ending = {.progress = 1};
    } catch (const HTTPError&) {
        ending = interrupted(model.id);
        throw HarnwickError::downloadInterrupted();
    } catch (const std::exception& error) {
        const auto* known = dynamic_cast<const HarnwickError*>(&error);
        // A server that refuses to go on, for now, leaves what came before it for the next attempt.
        if (known && known->kind() == HarnwickError::Kind::downloadInterrupted) {
            ending = interrupted(model.id);
            throw;
        }
        if (!known || known->kind() != HarnwickError::Kind::cancelled) {
            discard(partial);
            ending = {.error = error.what()};
        }
        throw;
    }
}

ModelDownloader::Status ModelDownloader::interrupted(const std::string& id) const {
    return {.error = fmt::format("Download interrupted. {} when your connection is available.",
                                 canResume(id) ? "Resume" : "Retry")};
}

void ModelDownloader::checkResources(const CatalogModel& model, std::int64_t bytesAtHand) const {
    if (!DeviceCapabilities::memory().canFit(model.estimatedRAMBytes))
        throw HarnwickError::modelOutOfMemory(model.name);
    const auto required = model.fileSizeBytes - bytesAtHand + spareDiskSpace;
    if (const auto space = Files::availableSpace(modelsDirectory_); space && std::cmp_less(*space, required)) {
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

void ModelDownloader::remove(const std::string& id) {
    const auto partial = partialFile(modelsDirectory_, id);
    if (statuses_[id]->isActive() || (Files::exists(partial) && !File(partial, File::Mode::read).tryLock()))
        throw HarnwickError::storage("Pause the download before deleting this model.");
    Files::remove(localURL(id));
    discard(partial);
    statuses_[id].set({});
    folderRevision().changed();
}

} // namespace Harnwick
