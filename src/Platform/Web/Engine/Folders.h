#pragma once

#include <filesystem>

/// Where the engine keeps its files. Each folder is created when it is asked for, for the user alone.
namespace Harnwick::EngineFolders {

std::filesystem::path data();
std::filesystem::path cache();
/// In memory, and gone when the user logs out.
std::filesystem::path scratch();

} // namespace Harnwick::EngineFolders
