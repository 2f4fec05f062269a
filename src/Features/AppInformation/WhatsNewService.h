#pragma once

#include "Features/AppInformation/AppBundle.h"
#include "Platform/Storage/UserDefaults.h"

namespace Harnwick {

/// The notes of this release, and whether the user has put them away for this version.
class WhatsNewService {
public:
    static constexpr std::string_view seenKey = "hwkx.lastSeenWhatsNew";

    explicit WhatsNewService(UserDefaults& defaults, const AppBundle& bundle = AppBundle::main())
        : defaults_(defaults), bundle_(bundle) {}

    /// The bundle's short version, or "1.0.0" where it has none.
    std::string currentVersion() const;
    /// Nothing was put away yet, or another version was.
    bool shouldPresent() const;
    void markSeen();
    /// The shipped notes, read afresh each time, or a fixed paragraph when they are missing.
    std::string notes(std::string_view version) const;

private:
    UserDefaults& defaults_;
    const AppBundle& bundle_;
};

} // namespace Harnwick
