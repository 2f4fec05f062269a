#pragma once

#include <filesystem>

/// Where the engine keeps its files. Each folder is created when it is asked for, for the user alone.
namespace Harnwick::EngineFolders {

std::filesystem::path data();
std::filesystem::path cache();
/// In memory, and gone when the user logs out.
std::filesystem::path scratch();
/// The file that lists what the disk cache must lose at the next start; beside the data folder, not in it.
std::filesystem::path pendingCacheSweeps();
/// The file that says the next start removes the data folder whole; beside it too.
std::filesystem::path pendingDataErase();

} // namespace Harnwick::EngineFolders
