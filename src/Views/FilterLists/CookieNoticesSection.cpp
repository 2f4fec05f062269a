#include "Environment/AppEnvironment.h"
#include "Platform/UI/UI.h"
#include "Views/FilterLists/FilterListSettingsView.h"
#include "Views/FilterLists/ListSettingsText.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

View CookieNoticeToggle(AppEnvironment& env) {
    auto& lists = env.contentBlocking.cookieNotices();
    return Toggle("Block cookie consent notices",
                  {[&lists] { return lists.enabled(); }, [&lists](bool isOn) { lists.setEnabled(isOn); }});
}

View CookieNoticesSection(AppEnvironment& env) {
    auto& lists = env.contentBlocking.cookieNotices();
    auto& blocking = env.contentBlocking;
    auto* log = &env.networkLog;
    const auto hasStats = [&lists] { return lists.stats().has_value(); };
    const auto count = [&lists](std::int64_t FilterStats::* field) {
        return [&lists, field] { return lists.stats() ? std::to_string((*lists.stats()).*field) : std::string(); };
    };
    const auto networkRules = [&lists, count] {
        return lists.networkRulesActive() ? count(&FilterStats::networkRules)() : std::string("Not active");
    };
    const auto state = Section(
        "Cookie consent notices",
        {CookieNoticeToggle(env), Value("Last successful update", ListSettingsText::lastUpdate(lists)),
         Value("Hidden notice elements", count(&FilterStats::cosmeticFilters)).visible(hasStats),
         Value("Consent answers (page fixes)", count(&FilterStats::scriptletFilters)).visible(hasStats),
         Value("Network rules", networkRules).visible(hasStats),
         ButtonRow(ListSettingsText::updateTitle(lists),
                   [&blocking, &lists, log] { blocking.start(lists.update(*log, UBlockFilterLists::Refresh::all)); })
             .enabled([&lists] { return !lists.updating() && lists.enabled(); }),
         ButtonRow("Remove downloaded cookie notice filters",
                   [&blocking, &lists] { blocking.start(lists.removeDownloadedFilters()); })
             .enabled([&lists] { return !lists.updating() && lists.updatedAt().has_value(); })},
        [&lists] { return lists.message().value_or(""); });
    const auto notice = Section(
        "",
        {ButtonRow(
            "About the EasyList Cookie list",
            [] { Desktop::openExternally(URL(UBlockFilterSource::easyListCookieHomepage)); },
            Symbol("arrow.up.right"))},
        fmt::format("Hides cookie consent banners using the EasyList Cookie Notices list and uBlock Origin’s cookie "
                    "fixes, and where a site needs an answer, records the “reject” or “necessary only” choice on "
                    "that site for you. Both lists come from {} like the site fixes, on the same schedule; nothing "
                    "about your browsing is sent. Some sites may still show a notice or require a choice.",
                    UBlockFilterSource::host));
    return VStack(24, {state, notice});
}

} // namespace Harnwick
