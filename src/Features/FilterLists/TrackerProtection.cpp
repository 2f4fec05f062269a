#include "Features/FilterLists/TrackerProtection.h"

#include "Features/FilterLists/Resources.h"
#include "Features/FilterRules/KnownHosts.h"

namespace Harnwick {
namespace {

// Documents are left out, so that a sign-in frame keeps its session.
constexpr const char* cookieRules = R"([{"trigger":{"url-filter":"https?://.*","load-type":["third-party"],)"
                                    R"("resource-type":["image","script","style-sheet","raw","font","media"]},)"
                                    R"("action":{"type":"block-cookies"}}])";

} // namespace

TrackerProtection::TrackerProtection(RuleListStore& store)
    : ads_(store, adsListID, [] { return KnownHosts::encodedBlockList(KnownHosts::adHosts()); }),
      trackers_(store, trackerListID, [] { return KnownHosts::encodedBlockList(KnownHosts::trackerHosts()); }),
      cookies_(store, cookieIdentifier, [] { return cookieRules; }) {}

UserScript TrackerProtection::cosmeticScript() {
    return {.source = std::string(Resources::AdContainers_js()), .world = ScriptWorld::page};
}

} // namespace Harnwick
