#include "Core/Security/URLValidator.h"
#include "Core/Utilities/AppLog.h"
#include "Environment/AppEnvironment.h"
#include "Platform/Base/Containers.h"

namespace Harnwick {

namespace {

bool needsConsent(const AppDeepLink::Link& link) {
    const auto* search = std::get_if<AppDeepLink::Search>(&link);
    return std::holds_alternative<AppDeepLink::Share>(link) || (search && search->query);
}

} // namespace

void AppEnvironment::openHanded(const HandedAddress& address) {
    if (!address.url)
        return tellUnopened(address.refusal);
    const auto& url = *address.url;
    if (url.scheme() == AppDeepLink::scheme)
        return handleOpenURL(url);
    if (const auto path = url.filePath())
        URLValidator::allowHandedFile(*path);
    const auto tab = tabs.selectedTab()->isHome() ? tabs.selectedTab() : tabs.newTab();
    tabs.load(url, tab);
    // The next address handed over with it takes the front, and the tabs behind it would otherwise wait to be
    // chosen before they load, titled "New Tab" until then.
    tabs.wakeView(*tab);
}

void AppEnvironment::tellUnopened(std::string sentence) {
    if (!contains(*unopenedAddresses, sentence))
        unopenedAddresses.update([&](auto& sentences) { sentences.push_back(std::move(sentence)); });
}

void AppEnvironment::handleOpenURL(const URL& url) {
    const auto link = AppDeepLink::parse(url);
    if (!link)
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
                   [this](const AppDeepLink::Share& link) {
                       try {
                           const auto item = inbox.enqueue(link.url, link.title, rawValue(link.destination));
                           inbox.consume(item, {tabs, showNotes, showAssistant, ai.assistant.input});
                       } catch (const std::exception&) {
                           AppLog::general.error("Share inbox rejected a URL");
                       }
                   },
                   [this](const AppDeepLink::PrivateTab&) { tabs.newTab(true); },
                   [this](const AppDeepLink::Ask&) { showAssistant.set(true); },
               },
               link);
}

} // namespace Harnwick
