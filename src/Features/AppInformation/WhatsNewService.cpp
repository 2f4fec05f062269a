#include "Features/AppInformation/WhatsNewService.h"

namespace Harnwick {

std::string WhatsNewService::currentVersion() const {
    return bundle_.shortVersion.value_or("1.0.0");
}

bool WhatsNewService::shouldPresent() const {
    const auto seen = defaults_.get<std::string>(seenKey);
    return !seen || *seen != currentVersion();
}

void WhatsNewService::markSeen() {
    defaults_.set(seenKey, currentVersion());
}

std::string WhatsNewService::notes(std::string_view version) const {
    if (auto text = bundle_.firstResource({"WhatsNew.md"}))
        return *text;
    return "What’s New in " + std::string(version) +
           "\n\nLocal-first browser with on-device AI. Default remains Never Use Cloud. Private Mode is not anonymity.";
}

} // namespace Harnwick
