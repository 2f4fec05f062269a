#include "Platform/Web/Engine/Folders.h"

#include <glib.h>

namespace Harnwick::EngineFolders {

namespace {

std::filesystem::path createIn(const std::filesystem::path& base, const char* name) {
    auto folder = base / "Harnwick" / name;
    g_mkdir_with_parents(folder.c_str(), 0700);
    return folder;
}

} // namespace

std::filesystem::path data() {
    return createIn(g_get_user_data_dir(), "WebsiteData");
}

std::filesystem::path cache() {
    return createIn(g_get_user_cache_dir(), "WebsiteData");
}

std::filesystem::path scratch() {
    return createIn(g_get_user_runtime_dir(), "Scratch");
}

std::filesystem::path pendingCacheSweeps() {
    return data().parent_path() / "WebsiteData.sweep";
}

std::filesystem::path pendingDataErase() {
    return data().parent_path() / "WebsiteData.erase";
}

} // namespace Harnwick::EngineFolders
