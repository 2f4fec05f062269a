#include "Core/Persistence/AppDirectories.h"

#include "Core/Utilities/AppLog.h"
#include "Platform/Storage/Directories.h"
#include "Platform/Storage/Files.h"

namespace Harnwick::AppDirectories {

Path root() {
    return Directories::data();
}

Path store() {
    return root() / "Store";
}

Path storeFile() {
    return store() / "Harnwick.store";
}

Path models() {
    return root() / "Models";
}

Path downloads() {
    return Directories::downloads();
}

void prepare() {
    // Folders made by an earlier version, or by another program, may be open to all.
    for (const auto& folder : {root(), Directories::configuration(), Directories::cache()}) {
        try {
            Files::createPrivateDirectory(folder);
        } catch (const FileError&) {
            // Of another owner, say; the store's own folder is still closed below.
            AppLog::persistence.failure();
        }
    }
    createProtectedDirectory(store());
    createProtectedDirectory(models());
    AppLog::persistence.info("Prepared local directories");
}

void createProtectedDirectory(const Path& directory) {
    Files::createDirectory(directory);
    try {
        Files::protect(directory);
        Files::excludeFromBackup(directory);
    } catch (const FileError&) {
        // The folder can still be used: it may hold a file of another owner, or the disk may be full.
        AppLog::persistence.failure();
    }
}

void destroyStore() {
    Files::remove(store());
    createProtectedDirectory(store());
    AppLog::persistence.info("Destroyed the store directory");
}

} // namespace Harnwick::AppDirectories
