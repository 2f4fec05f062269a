#pragma once

#include "Platform/Storage/File.h"

#include <vector>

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
/// Moves the store's files aside in its folder, under a name with the date and time, so that the next open starts
/// an empty store beside them and a repair tool can still read what they hold. Tells where they went. Models,
/// downloads, secrets and settings stay.
std::vector<Path> setStoreAside();
/// Whether `setStoreAside` can work: the store's folder, or the nearest folder above it that there is, can be
/// changed.
bool canSetStoreAside();

} // namespace Harnwick::AppDirectories
