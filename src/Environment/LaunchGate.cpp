#include "Environment/LaunchGate.h"

#include "Core/Persistence/AppDirectories.h"
#include "Core/Utilities/AppLog.h"

#include <fmt/format.h>

namespace Harnwick {

void LaunchGate::boot() {
    if (environment())
        return;
    launchError_.set(std::nullopt);
    try {
        environment_.set(std::make_unique<AppEnvironment>(process_));
        environment()->requestedURL.set(std::exchange(waitingURL_, std::nullopt));
        AppLog::launch.info("Launch succeeded");
    } catch (const std::exception& error) {
        AppLog::launch.error("Launch failed");
        fail(error);
    }
}

void LaunchGate::resetStore() {
    try {
        process_.resetContainer();
    } catch (const std::exception& error) {
        AppLog::launch.error("Store reset failed");
        fail(error);
        return;
    }
    didResetStore_.set(true);
    AppLog::launch.info("User reset the local database");
    boot();
}

void LaunchGate::fail(const std::exception& error) {
    canResetStore_.set(AppDirectories::canSetStoreAside());
    if (canResetStore())
        launchError_.set(error.what());
    else
        launchError_.set(fmt::format("{} Resetting the local database can’t help while its folder can’t be written "
                                     "to. Make “{}” writable, or mount its disk for writing, then choose Try again.",
                                     error.what(), AppDirectories::store().string()));
}

void LaunchGate::open(URL url) {
    if (environment())
        environment()->requestedURL.set(std::move(url));
    else
        waitingURL_ = std::move(url);
}

} // namespace Harnwick
