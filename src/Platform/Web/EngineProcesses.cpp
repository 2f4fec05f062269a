#include "Platform/Web/EngineProcesses.h"

#include <glib.h>
#include <gmodule.h>

#include <string>
#include <system_error>

namespace Harnwick::EngineProcesses {

void prepare(const std::filesystem::path& modules) {
    std::string folders = modules.string();
    if (const char* others = g_getenv("GIO_EXTRA_MODULES"); others && *others)
        folders += G_SEARCHPATH_SEPARATOR_S + std::string(others);
    g_setenv("GIO_EXTRA_MODULES", folders.c_str(), TRUE);
}

bool hasModules(const std::filesystem::path& modules) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(modules, error)) {
        // GIO's own rule for the files that it loads from a folder.
        const auto name = entry.path().filename().string();
        if (!name.starts_with("lib") || !name.ends_with("." G_MODULE_SUFFIX))
            continue;
        GModule* module =
            g_module_open(entry.path().c_str(), static_cast<GModuleFlags>(G_MODULE_BIND_LAZY | G_MODULE_BIND_LOCAL));
        if (!module)
            continue;
        gpointer load = nullptr;
        const bool loads = g_module_symbol(module, "g_io_module_load", &load) && load;
        g_module_close(module);
        if (loads)
            return true;
    }
    return false;
}

} // namespace Harnwick::EngineProcesses
