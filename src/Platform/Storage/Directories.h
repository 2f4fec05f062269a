#pragma once

#include "Platform/Storage/File.h"

/// Where the program keeps and finds things. Nothing here makes a folder.
namespace Harnwick::Directories {

// "Harnwick" in each of the XDG base folders.
Path data();
Path configuration();
Path cache();

Path home();
/// The user's own download folder, which is not ours to protect or to empty.
Path downloads();

// Beside the running program, in the build folder as in an installation.
/// lib/harnwick: helper programs and plug-ins.
Path helpers();
/// share/harnwick: files that come with the program.
Path resources();
/// share/locale: the program's message catalogs.
Path locales();

} // namespace Harnwick::Directories
