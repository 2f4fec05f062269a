#include "Environment/AppEnvironment.h"
#include "Platform/Base/Containers.h"

namespace Harnwick {

namespace {

bool needsConsent(const AppDeepLink::Link& link) {
    const auto* search = std::get_if<AppDeepLink::Search>(&link);
    return std::holds_alternative<AppDeepLink::Share>(link) || (search && search->query);
}

/// Whether this window can carry the link out yet.
bool isServed(const AppDeepLink::Link& link) {
    return std::holds_alternative<AppDeepLink::Search>(link) || std::holds_alternative<AppDeepLink::PrivateTab>(link);
}

} // namespace

void AppEnvironment::handleOpenURL(const URL& url) {
    const auto link = AppDeepLink::parse(url);
    if (!link || !isServed(*link))
        return;
    if (!needsConsent(*link))
        return performExternalAction(*link);
    if (!*pendingExternalAction)
        pendingExternalAction.set(*link);
}

void AppEnvironment::performExternalAction(const AppDeepLink::Link& link) {
    std::visit(Overloaded{
                   [this](const AppDeepLink::Search& link) {
                       focusAddressBar.set(true);
                       if (!link.query)
                           return;
                       const bool isPrivate = isBrowsingPrivately();
                       const SearchOptions options{
                           .engineID =
                               isPrivate && *settings.duckDuckGoInPrivateMode ? "duckduckgo" : *settings.searchEngineID,
                           .customTemplate = *settings.customSearchTemplate,
                           .htmlLite = *settings.duckDuckGoHTMLSearch,
                           .isPrivate = isPrivate,
                       };
                       if (const auto address = search.url(*link.query, options))
                           tabs.load(*address);
                   },
                   [this](const AppDeepLink::PrivateTab&) { tabs.newTab(true); },
                   [](const auto&) {},
               },
               link);
}

} // namespace Harnwick
