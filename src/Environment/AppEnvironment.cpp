#include "Environment/AppEnvironment.h"

#include "Core/Utilities/AppLog.h"

namespace Harnwick {

AppEnvironment::AppEnvironment(ProcessStore& process)
    : container(process.container()),
      settings(process.settings),
      search(process.kagi),
      tabs(settings.defaultPrivateMode.get(), {
                                                  .settings = settings,
                                                  .defaults = process.defaults,
                                                  .history = history,
                                                  .session = session,
                                                  .search = search,
                                                  .permissions = permissions,
                                                  .siteSettings = process.siteSettings,
                                                  .fingerprint = process.fingerprint,
                                                  .stats = process.stats,
                                              }) {
    tabs.bindings.onExternalURL = [this](const URL& url) {
        // A page must not change the address under the user's eyes.
        if (!*pendingExternalURL)
            pendingExternalURL.set(url);
    };
    AppLog::launch.info("App environment ready");
}

} // namespace Harnwick
