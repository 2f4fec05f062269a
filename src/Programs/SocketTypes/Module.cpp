// GIO loads the modules of its extra folders the first time a process asks for one of its defaults, and the engine's
// network process asks on its main thread before anything there connects to a bus. As this module registers no type
// of its own, GIO may unload it again at once.

#include "Platform/GLib/SocketTypes.h"

#include <gio/gio.h>

extern "C" {

G_MODULE_EXPORT void g_io_module_load(GIOModule*) {
    Harnwick::SocketTypes::registerAll();
}

G_MODULE_EXPORT void g_io_module_unload(GIOModule*) {}

} // extern "C"
