#pragma once

#include "Platform/Storage/File.h"

/// The browser's folders. Failures throw `FileError`.
namespace Harnwick::AppDirectories {

Path root();
Path store();
Path storeFile();
Path models();
/// The user's own download folder. It is made by the first download, and its permissions are never touched.
Path downloads();

/// Makes the folders of the store and the models, and closes those of data, settings and caches to other users.
void prepare();
/// Makes a folder if it is missing, closes it and all in it to other users, and keeps it out of backups.
void createProtectedDirectory(const Path& directory);
/// Leaves the store's folder empty. Models, downloads, secrets and settings stay.
void destroyStore();

} // namespace Harnwick::AppDirectories
