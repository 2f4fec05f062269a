#pragma once

#include "Features/AIModels/ModelDownloader.h"
#include "Platform/Async/TaskScope.h"

namespace Harnwick {

class SettingsStore;

/// A window's way to the downloadable models and their roles. Nothing here throws: see `lastWarning`.
class ModelManager {
public:
    ModelManager(SettingsStore& settings, Path modelsDirectory);

    ModelDownloader downloader;
    /// The last refusal or failure, until the next download is asked for.
    Observable<std::optional<std::string>> lastWarning;

    /// In the catalog's order, as the downloader last found them. Observable.
    std::vector<CatalogModel> installed() const;
    std::int64_t storageBytes() const { return downloader.installedSize(); }

    std::optional<ModelRole> role(const std::string& id) const;
    void assign(const std::string& id, ModelRole role);

    /// Ends when the download is finished, failed, paused or refused. A new model takes the roles that are free.
    Task<> download(CatalogModel model, NetworkTransparencyLog* log);
    /// The same for a screen: the download goes on when the screen is closed.
    void startDownload(CatalogModel model, NetworkTransparencyLog* log);

    /// Deletes the model's files, unloads it and frees its roles. False when it could not, with the reason as the
    /// warning.
    Task<bool> remove(CatalogModel model);
    /// The same for a screen: the delete goes on when the screen is closed.
    void startRemoval(CatalogModel model);
    /// Every installed model and every partial download. The reason of the first that stays, as a sentence, if one
    /// does.
    Task<std::optional<std::string>> removeAll();

private:
    void fillFreeRoles(const CatalogModel& model);

    SettingsStore& settings_;
    TaskScope tasks_;
};

} // namespace Harnwick
