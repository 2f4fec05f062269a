#include "Views/FilterLists/FilterListSettingsView.h"

#include "Environment/AppEnvironment.h"
#include "Features/FilterRules/MaintainedHostList.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Views/FilterLists/ListSettingsText.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

View ExternalLink(const std::string& title, URL url) {
    return ButtonRow(title, [url] { Desktop::openExternally(url); }, Symbol("arrow.up.right"));
}

View MaintainedSection(AppEnvironment& env) {
    auto& hosts = env.contentBlocking.maintainedHosts();
    auto& blocking = env.contentBlocking;
    auto* log = &env.networkLog;
    const auto updatedAt = [&hosts] {
        const auto date = hosts.updatedAt();
        return date ? ListSettingsText::dateTime(*date) : std::string("Not downloaded — bundled rules active");
    };
    return Section("Maintained protection",
                   {Toggle("Automatic list updates",
                           {[&hosts] { return hosts.automatic(); }, [&hosts](bool isOn) { hosts.setAutomatic(isOn); }}),
                    Value("Source", std::string(MaintainedHostList::name)),
                    Value("Installed domains", [&hosts] { return std::to_string(hosts.hostCount()); }),
                    Value("Last successful update", updatedAt),
                    ButtonRow([&hosts] { return hosts.updating() ? "Updating…" : "Update now"; },
                              [&blocking, &hosts, log] { blocking.start(hosts.update(*log)); })
                        .enabled([&hosts] { return !hosts.updating(); }),
                    ButtonRow("Use bundled rules only",
                              [&hosts] {
                                  try {
                                      hosts.useBundledRules();
                                  } catch (const std::exception&) {
                                      // The service has changed nothing, and the screen shows as much.
                                  }
                              })
                        .enabled([&hosts] { return !hosts.updating() && hosts.hostCount() > 0; })},
                   [&hosts] { return hosts.message().value_or(""); });
}

View MaintainedNotice() {
    return Section("", {ExternalLink("About the source list", MaintainedHostList::homepage())},
                   fmt::format("Checks at most once a day when opening the browser outside Private Mode. Downloads "
                               "contact {}, which sees your IP address. No browsing history, page URLs, cookies, or "
                               "identifiers are sent. Failed updates keep the previous list. Bundled rules remain "
                               "available offline.",
                               MaintainedHostList::source().host()));
}

View SiteFixesSummary(AppEnvironment& env) {
    auto& lists = env.contentBlocking.siteFixes();
    auto& blocking = env.contentBlocking;
    auto* log = &env.networkLog;
    const auto count = [&lists](std::int64_t FilterStats::* field) {
        return [&lists, field] { return lists.stats() ? std::to_string((*lists.stats()).*field) : std::string(); };
    };
    const auto hasStats = [&lists] { return lists.stats().has_value(); };
    const auto networkRules = [&lists, count] {
        return lists.networkRulesActive() ? count(&FilterStats::networkRules)() : std::string("Not active");
    };
    return Section(
        "Filter lists (uBlock Origin, EasyList)",
        {Toggle("Use downloaded filter lists",
                {[&lists] { return lists.enabled(); }, [&lists](bool isOn) { lists.setEnabled(isOn); }}),
         Value("Last successful update", ListSettingsText::lastUpdate(lists)),
         Value("Network rules", networkRules).visible(hasStats),
         Value("Page fixes", count(&FilterStats::scriptletFilters)).visible(hasStats),
         Value("Hiding rules", count(&FilterStats::cosmeticFilters)).visible(hasStats),
         Value("Generic hiding", [&lists] { return lists.genericHidingActive() ? "Active" : "Not active"; })
             .visible(hasStats),
         ButtonRow(ListSettingsText::updateTitle(lists),
                   [&blocking, &lists, log] { blocking.start(lists.update(*log, UBlockFilterLists::Refresh::all)); })
             .enabled([&lists] { return !lists.updating() && lists.enabled(); }),
         ButtonRow("Remove downloaded filter lists",
                   [&blocking, &lists] { blocking.start(lists.removeDownloadedFilters()); })
             .enabled([&lists] { return !lists.updating() && lists.updatedAt().has_value(); })},
        [&lists] { return lists.message().value_or(""); });
}

View ListRow(AppEnvironment& env, const UBlockFilterSource::List& list) {
    auto& lists = env.contentBlocking.siteFixes();
    auto& blocking = env.contentBlocking;
    auto* log = &env.networkLog;
    const auto subtitle = [&lists, list] {
        std::vector<std::string> lines;
        if (!list.detail.empty())
            lines.push_back(list.detail);
        if (const auto count = lists.lineCount(list))
            lines.push_back(Text::grouped(*count) + " lines");
        return Text::join(lines, "\n");
    };
    const Binding<bool> isChosen{
        [&lists, id = list.id] { return lists.isListEnabled(id); },
        [&blocking, &lists, log, id = list.id](bool isOn) { blocking.start(lists.setList(id, isOn, *log)); }};
    return Toggle(list.title, isChosen, subtitle).enabled([&lists] { return lists.enabled() && !lists.updating(); });
}

View ListsSection(AppEnvironment& env) {
    auto& lists = env.contentBlocking.siteFixes();
    // The catalog is fixed, so its rows are too.
    return Section("Lists", {mapped(lists.visibleLists(), [&env](const auto& list) { return ListRow(env, list); })});
}

View FilterListNotice() {
    return Section(
        "",
        {ExternalLink("About the uBlock Origin lists", URL(UBlockFilterSource::homepage)),
         ExternalLink("About EasyList and EasyPrivacy", URL(UBlockFilterSource::easyListHomepage))},
        fmt::format("Filter lists block ads and trackers, remove tracking parameters from links, and warn about scam "
                    "and malware sites. Ad lists apply while Block ads is on; privacy lists while Block trackers is "
                    "on. Lists download from {0} ({1}) at most a few times a day when the browser opens outside "
                    "Private Mode, following Automatic list updates; {1} sees your IP address. No browsing history, "
                    "page URLs, cookies, or identifiers are sent. The lists only choose among page fixes built into "
                    "Veltrose; they cannot add code. Some sites may still show ads.",
                    UBlockFilterSource::host, UBlockFilterSource::hostingService));
}

} // namespace

View FilterListSettingsView(AppEnvironment& env) {
    return Form("Protection lists", {MaintainedSection(env), MaintainedNotice(), SiteFixesSummary(env),
                                     ListsSection(env), FilterListNotice(), CookieNoticesSection(env)});
}

} // namespace Harnwick
