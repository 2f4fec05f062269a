#include "Environment/LaunchGate.h"

#include "Core/Persistence/AppDirectories.h"
#include "Core/Utilities/AppLog.h"
#include "Platform/Database/Database.h"
#include "Platform/Storage/File.h"

#include <fmt/format.h>

#include <cerrno>

namespace Harnwick {

namespace {

/// Whether nothing but setting the store aside can help: the store's own files are damaged. A disk that is full,
/// failing or read-only leaves them whole, and setting them aside would only empty the profile.
bool isDamage(const std::exception& error) {
    const auto* failure = dynamic_cast<const DatabaseError*>(&error);
    return failure && failure->cause() == DatabaseError::Cause::damaged;
}

bool isLackOfRoom(const std::exception& error) {
    if (const auto* failure = dynamic_cast<const DatabaseError*>(&error))
        return failure->cause() == DatabaseError::Cause::noRoom;
    const auto* failure = dynamic_cast<const FileError*>(&error);
    return failure && (failure->code() == ENOSPC || failure->code() == EDQUOT || failure->code() == EIO);
}

bool isReadOnly(const std::exception& error) {
    if (const auto* failure = dynamic_cast<const DatabaseError*>(&error))
        return failure->cause() == DatabaseError::Cause::readOnly;
    const auto* failure = dynamic_cast<const FileError*>(&error);
    return failure && (failure->code() == EROFS || failure->code() == EACCES || failure->code() == EPERM);
}

} // namespace

void LaunchGate::boot() {
    if (environment())
        return;
    launchError_.set(std::nullopt);
    try {
        environment_.set(std::make_unique<AppEnvironment>(process_));
        environment()->handedAddresses.set(std::exchange(waitingAddresses_, {}));
        AppLog::launch.info("Launch succeeded");
    } catch (const std::exception& error) {
        AppLog::launch.error("Launch failed");
        fail(error, isDamage(error));
    }
}

void LaunchGate::resetStore() {
    // The button is gone then, but a confirmation may still have been open.
    if (!canResetStore())
        return;
    try {
        process_.resetContainer();
    } catch (const std::exception& error) {
        AppLog::launch.error("Store reset failed");
        // The store is as damaged as before.
        fail(error, true);
        return;
    }
    didResetStore_.set(true);
    AppLog::launch.info("User reset the local database");
    boot();
}

void LaunchGate::fail(const std::exception& error, bool isStoreDamaged) {
    const bool canSetAside = AppDirectories::canSetStoreAside();
    canResetStore_.set(canSetAside && isStoreDamaged);
    const auto store = AppDirectories::store().string();
    if (canResetStore())
        launchError_.set(error.what());
    else if (!canSetAside)
        launchError_.set(fmt::format("{} Resetting the local database can’t help while its folder can’t be written "
                                     "to. Make “{}” writable, or mount its disk for writing, then choose Try again.",
                                     error.what(), store));
    else if (isLackOfRoom(error))
        launchError_.set(fmt::format("{} Resetting the local database wouldn’t help, and would set aside all that "
                                     "it holds. Free some space on the disk that holds “{}”, then choose Try again.",
                                     error.what(), store));
    else if (isReadOnly(error))
        launchError_.set(fmt::format("{} Resetting the local database wouldn’t help, and would set aside all that "
                                     "it holds. Make the files in “{}” writable, then choose Try again.",
                                     error.what(), store));
    else
        launchError_.set(error.what());
}

void LaunchGate::open(std::vector<HandedAddress> addresses) {
    if (addresses.empty())
        return;
    // Added to any that wait still, so that none of a quick second start is lost.
    if (environment())
        environment()->handedAddresses.update(
            [&](auto& waiting) { std::ranges::move(addresses, std::back_inserter(waiting)); });
    else
        std::ranges::move(addresses, std::back_inserter(waitingAddresses_));
}

} // namespace Harnwick
