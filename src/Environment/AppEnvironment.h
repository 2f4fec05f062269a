#pragma once

#include "Environment/ProcessStore.h"
#include "Platform/URL/URL.h"

namespace Harnwick {

/// The hub of one window: its services and the state that its views share. It lives as long as the window.
class AppEnvironment : Pinned {
public:
    /// Throws when the local store cannot be opened.
    explicit AppEnvironment(ProcessStore& process);

    const std::shared_ptr<RecordStore> container;
    SettingsStore& settings;

    /// An address from outside that the window has yet to load.
    Observable<std::optional<URL>> requestedURL;
};

} // namespace Harnwick
