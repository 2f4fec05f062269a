#include "Core/Utilities/AppLaunch.h"
#include "Environment/AppEnvironment.h"

namespace Harnwick {

void AppEnvironment::connectLockAndWhatsNew() {
    // With the lock on, the window is locked before anything of it shows, at every start and in every new window.
    isAppLocked.set(backupAndSync.lock.isLocked());
    // Decided once, as the window is built; never before the first-run guide has ended.
    if (!AppLaunch::isRunningUnitTests())
        showWhatsNew.set(*settings.hasCompletedOnboarding && information.whatsNew.shouldPresent());
}

} // namespace Harnwick
