#include "Platform/Storage/Directories.h"

#include <glib.h>

namespace Harnwick::Directories {
namespace {

const Path& installationPrefix() {
    static const Path prefix = [] {
        const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        const bool isHelper = folder.filename() == "harnwick" && folder.parent_path().filename() == "lib";
        return isHelper ? folder.parent_path().parent_path() : folder.parent_path();
    }();
    return prefix;
}

} // namespace

Path data() {
    return Path(g_get_user_data_dir()) / "Harnwick";
}

Path configuration() {
    return Path(g_get_user_config_dir()) / "Harnwick";
}

Path cache() {
    return Path(g_get_user_cache_dir()) / "Harnwick";
}

Path home() {
    return g_get_home_dir();
}

Path downloads() {
    // Naming the home folder is how a desktop switches a special folder off.
    const char* chosen = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    return chosen && Path(chosen) / "" != home() / "" ? chosen : home() / "Downloads";
}

Path helpers() {
    return installationPrefix() / "lib/harnwick";
}

Path resources() {
    return installationPrefix() / "share/harnwick";
}

Path locales() {
    return installationPrefix() / "share/locale";
}

} // namespace Harnwick::Directories
