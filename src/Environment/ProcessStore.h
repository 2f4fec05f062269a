#pragma once

#include "Core/Persistence/RecordStore.h"
#include "Core/Settings/SettingsStore.h"

namespace Harnwick {

/// What all windows of the process share.
class ProcessStore : Pinned {
public:
    explicit ProcessStore(UserDefaults& defaults) : settings(defaults) {}

    SettingsStore settings;

    /// Opens the local store, unless a window has it open already. After a failure the next call tries anew.
    std::shared_ptr<RecordStore> container();

    /// Deletes the local store. Refused while a window uses it, since that window's later writes would vanish.
    void resetContainer();

private:
    std::shared_ptr<RecordStore> container_;
};

} // namespace Harnwick
