#include "Core/Utilities/ByteCount.h"
#include "Environment/AppEnvironment.h"
#include "Platform/UI/UI.h"
#include "Views/Settings/SettingsPanes.h"

namespace Harnwick {

using namespace UI;

View DownloadsSettingsView(AppEnvironment& env) {
    auto& downloads = env.downloads;
    // Only the records go; the files stay where they are. Like "Clear History", it asks nothing and reports nothing:
    // after a failure the list simply stays as it was.
    const auto clear = [&downloads] {
        try {
            downloads.clearAll();
        } catch (const DatabaseError&) {
        }
    };
    return Form("Downloads",
                {Section("", {Value("Files", [&downloads] { return ByteCount::string(downloads.totalSize()); }),
                              Toggle("Notify when a download finishes", env.settings.notifyDownloads),
                              ButtonRow("Clear download records", clear, Symbol("trash")).style("destructive")}),
                 Footnote("Private Mode still asks before saving a file. Notifications stay on-device.")});
}

} // namespace Harnwick
