#include "Environment/AppEnvironment.h"

namespace Harnwick {

void AppEnvironment::connectAppLock() {
    // With the lock on, the window is locked before anything of it shows, at every start and in every new window.
    isAppLocked.set(backupAndSync.lock.isLocked());
}

} // namespace Harnwick
