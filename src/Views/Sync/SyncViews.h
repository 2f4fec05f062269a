#pragma once

#include "Environment/AppEnvironment.h"
#include "Platform/UI/View.h"

namespace Harnwick {

/// "Library Sync": asks for the passphrase twice, lets the user choose the shared folder and runs one sync.
UI::View LibrarySyncView(AppEnvironment& env);
/// "Backup": exports an archive of the library through the save dialog, and restores one.
UI::View EncryptedBackupView(AppEnvironment& env);
/// "Import / Export": the plain JSON export with the notes as Markdown, and the import of bookmarks from JSON.
UI::View ImportExportView(AppEnvironment& env);

} // namespace Harnwick
