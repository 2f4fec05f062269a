#pragma once

#include <string_view>

namespace Harnwick {

/// Identifiers kept for a build on another desktop, which files and peers already name. Nothing syncs through them.
struct MacOSTargetStub {
    int syncFormatVersion = 1;
    std::string_view reservedCloudKitContainer = "iCloud.app.harnwick.ios";

    /// This build is for Linux only.
    bool isAvailable() const { return false; }
    static constexpr std::string_view note =
        "Harnwick runs on Linux with GTK only. Encrypted backups can transfer bookmarks, settings, and non-private "
        "data. Cloud sync is not connected; page contents and AI chats stay local unless you export them yourself.";
};

} // namespace Harnwick
