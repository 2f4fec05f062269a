#include "Features/AIModels/ModelManager.h"

#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/AIModels/DeviceCapabilities.h"
#include "Platform/Async/Continuation.h"
#include "Platform/Base/Containers.h"
#include "Platform/Inference/LlamaCppRuntime.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

auto& holderOf(ModelRole role, SettingsStore& settings) {
    switch (role) {
    case ModelRole::lightweight: return settings.lightweightModelID;
    case ModelRole::reasoning: return settings.reasoningModelID;
    case ModelRole::embedding: return settings.embeddingModelID;
    case ModelRole::default_: break;
    }
    return settings.defaultModelID;
}

std::optional<std::string> refusalOf(const CatalogModel& model) {
    const auto device = DeviceCapabilities::memory();
    if (!device.canOffer(model))
        return fmt::format("{} needs {}.", model.name, model.recommendedDevice);
    if (!device.canRun(model))
        return fmt::format("This model is likely too large for this computer's memory ({}).", model.recommendedDevice);
    return std::nullopt;
}

} // namespace

ModelManager::ModelManager(SettingsStore& settings, Path modelsDirectory)
    : downloader(std::move(modelsDirectory)), settings_(settings) {}

std::vector<CatalogModel> ModelManager::installed() const {
    return filtered(ModelCatalog::items(), [this](const auto& model) { return downloader.isReady(model.id); });
}

std::optional<ModelRole> ModelManager::role(const std::string& id) const {
    using enum ModelRole;
    for (const auto role : {lightweight, reasoning, embedding, default_}) {
        if (holderOf(role, settings_).get() == id)
            return role;
    }
    return std::nullopt;
}

void ModelManager::assign(const std::string& id, ModelRole role) {
    holderOf(role, settings_).set(id);
}

Task<> ModelManager::download(CatalogModel model, NetworkTransparencyLog* log) {
    lastWarning.set(refusalOf(model));
    if (*lastWarning)
        co_return;
    try {
        co_await downloader.download(model, log);
        if (downloader.isReady(model.id))
            fillFreeRoles(model);
    } catch (const HarnwickError& error) {
        // The model's own line says how an interrupted download goes on.
        if (error.kind() != HarnwickError::Kind::cancelled && error.kind() != HarnwickError::Kind::downloadInterrupted)
            lastWarning.set(error.what());
    } catch (const std::exception& error) {
        lastWarning.set(error.what());
    }
}

void ModelManager::startDownload(CatalogModel model, NetworkTransparencyLog* log) {
    tasks_.spawn(download(std::move(model), log));
}

void ModelManager::fillFreeRoles(const CatalogModel& model) {
    if (!settings_.defaultModelID.get())
        assign(model.id, ModelRole::default_);
    if (model.roleHint == ModelRole::lightweight && !settings_.lightweightModelID.get())
        assign(model.id, ModelRole::lightweight);
}

template <typename T>
Task<T> ModelManager::inOwnScope(Task<T> work) {
    co_return co_await suspend<T>([this, &work](const Continuation<T>& done) {
        tasks_.spawn([](Task<T> work, Continuation<T> done) -> Task<> {
            done.resume(co_await std::move(work));
        }(std::move(work), done));
    });
}

Task<bool> ModelManager::remove(CatalogModel model) {
    return inOwnScope(removeModel(std::move(model)));
}

Task<bool> ModelManager::removeModel(CatalogModel model) {
    try {
        co_await downloader.remove(model.id);
    } catch (const std::exception& error) {
        lastWarning.set(error.what());
        co_return false;
    }
    LlamaCppRuntime::shared().unloadIfPath(downloader.localURL(model.id));
    for (const auto role : allCases<ModelRole>()) {
        if (auto& holder = holderOf(role, settings_); holder.get() == model.id)
            holder.set(std::nullopt);
    }
    co_return true;
}

void ModelManager::startRemoval(CatalogModel model) {
    tasks_.spawn([](ModelManager& manager, CatalogModel model) -> Task<> {
        co_await manager.removeModel(std::move(model));
    }(*this, std::move(model)));
}

Task<std::optional<std::string>> ModelManager::removeAll() {
    return inOwnScope(removeEvery());
}

Task<std::optional<std::string>> ModelManager::removeEvery() {
    std::optional<std::string> kept;
    for (const auto& model : ModelCatalog::items()) {
        if (!co_await removeModel(model) && !kept)
            kept = lastWarning->value_or("");
    }
    // A system's reason comes without the end of a sentence.
    if (kept && !kept->ends_with('.'))
        *kept += '.';
    co_return kept;
}

} // namespace Harnwick
