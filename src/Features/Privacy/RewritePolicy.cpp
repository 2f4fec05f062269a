#include "Features/Privacy/RewritePolicy.h"

#include "Core/Settings/SettingsStore.h"

namespace Harnwick {

PrivacyNavigation::RewritePolicy rewritePolicy(const SettingsStore& settings) {
    return {.debounceRedirects = settings.debounceTrackingRedirects.get(),
            .deAMP = settings.deAMPEnabled.get(),
            .stripTracking = settings.stripTrackingParameters.get(),
            .httpsOnly = settings.httpsOnlyMode.get()};
}

} // namespace Harnwick
