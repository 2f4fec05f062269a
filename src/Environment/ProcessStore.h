#pragma once

#include "Core/Persistence/RecordStore.h"
#include "Core/Settings/SettingsStore.h"
#include "Features/ComputerLink/ComputerLinkHostController.h"
#include "Features/Downloads/DownloadReservations.h"
#include "Features/FilterLists/ContentBlocking.h"
#include "Features/Lifecycle/CrashRecoveryService.h"
#include "Features/Privacy/FingerprintProtection.h"
#include "Features/Privacy/PrivacyStats.h"
#include "Features/Privacy/SiteSettingsStore.h"
#include "Features/Research/BackgroundTaskSupport.h"
#include "Features/Search/SearchPreferences.h"
#include "Features/SearchEngines/KagiAuthService.h"
#include "Platform/Storage/Directories.h"

namespace Harnwick {

class TabManager;

/// What all windows of the process share.
class ProcessStore : Pinned {
public:
    /// The background checks run on `timers`, which tests replace with a clock of their own.
    explicit ProcessStore(UserDefaults& defaults, BackgroundTaskSupport::StartTimer timers = Timer::once)
        : defaults(defaults), settings(defaults), backgroundTasks(std::move(timers)) {}

    UserDefaults& defaults;
    SettingsStore settings;
    SiteSettingsStore siteSettings{defaults};
    PrivacyStats stats{defaults};
    FingerprintProtection fingerprint{settings};
    KagiAuthService kagi;
    SearchPreferences searchPreferences{defaults};
    /// The filter lists and the built-in protection, which every web view of every window uses.
    ContentBlocking contentBlocking{defaults};
    CrashRecoveryService crashRecovery{Directories::configuration() / "in-use"};
    /// The steps that look back at the last run are taken by the first window only.
    bool hasTakenStartUpSteps = false;
    DownloadReservations downloadReservations;
    /// Serves this computer's models to the user's other computers, for every window.
    ComputerLinkHostController computerLinkHost{settings};
    /// The tabs of each open window.
    std::vector<const TabManager*> windowTabs;
    /// The checks of watched pages and prices while the program runs.
    BackgroundTaskSupport backgroundTasks;

    /// Opens the local store, unless a window has it open already. After a failure the next call tries anew.
    std::shared_ptr<RecordStore> container();

    /// Sets the local store aside, so that the next open starts an empty one. Refused while a window uses it, since
    /// that window's later writes would vanish.
    void resetContainer();

private:
    std::shared_ptr<RecordStore> container_;
};

} // namespace Harnwick
