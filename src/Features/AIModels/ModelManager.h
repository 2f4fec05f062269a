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
    /// warning. A caller that stops waiting leaves it to end all the same, so that no role names a model that is gone.
    Task<bool> remove(CatalogModel model);
    /// The same for a screen: the delete goes on when the screen is closed.
    void startRemoval(CatalogModel model);
    /// Every installed model and every partial download. The reason of the first that stays, as a sentence, if one
    /// does. It too ends all the same.
    Task<std::optional<std::string>> removeAll();

private:
    void fillFreeRoles(const CatalogModel& model);
    Task<bool> removeModel(CatalogModel model);
    Task<std::optional<std::string>> removeEvery();
    /// Runs the work among this manager's tasks, for as long as the manager lives, and ends when it does.
    template <typename T>
    Task<T> inOwnScope(Task<T> work);

    SettingsStore& settings_;
    TaskScope tasks_;
};

} // namespace Harnwick
