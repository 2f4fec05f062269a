#include "Environment/LaunchGate.h"

#include "Core/Utilities/AppLog.h"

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
        launchError_.set(error.what());
    }
}

void LaunchGate::resetStore() {
    try {
        process_.resetContainer();
    } catch (const std::exception& error) {
        AppLog::launch.error("Store reset failed");
        launchError_.set(error.what());
        return;
    }
    didResetStore_.set(true);
    AppLog::launch.info("User reset the local database");
    boot();
}

void LaunchGate::open(URL url) {
    if (environment())
        environment()->requestedURL.set(std::move(url));
    else
        waitingURL_ = std::move(url);
}

} // namespace Harnwick
