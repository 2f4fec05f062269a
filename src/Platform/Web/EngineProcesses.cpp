#include "Platform/Web/EngineProcesses.h"

#include <glib.h>

#include <string>

namespace Harnwick::EngineProcesses {

void prepare(const std::filesystem::path& modules) {
    std::string folders = modules.string();
    if (const char* others = g_getenv("GIO_EXTRA_MODULES"); others && *others)
        folders += G_SEARCHPATH_SEPARATOR_S + std::string(others);
    g_setenv("GIO_EXTRA_MODULES", folders.c_str(), TRUE);
}

} // namespace Harnwick::EngineProcesses
