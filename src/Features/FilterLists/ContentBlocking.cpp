#include "Features/FilterLists/ContentBlocking.h"

#include "Core/Utilities/AppLaunch.h"
#include "Features/FilterRules/ScriptletLibrary.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Storage/Directories.h"

namespace Harnwick {
namespace {

constexpr std::size_t maximumHostLength = 253;

void append(std::vector<ContentRuleList>& lists, std::optional<ContentRuleList> list) {
    if (list)
        lists.push_back(std::move(*list));
}

void append(std::vector<ContentRuleList>& lists, std::vector<ContentRuleList> more) {
    lists.insert(lists.end(), more.begin(), more.end());
}

} // namespace

ContentBlocking::ContentBlocking(UserDefaults& defaults, const Path& directory,
                                 std::function<Task<HTTPResponse>(HTTPRequest)> fetch)
    : store_(directory / "RuleLists"),
      builtIn_(store_),
      maintainedHosts_({defaults, store_, directory, fetch}),
      siteFixes_(UBlockFilterSource::siteFixes(), {defaults, store_, directory, fetch}),
      cookieNotices_(UBlockFilterSource::cookieNotices(), {defaults, store_, directory, fetch}) {
    for (auto* source : {&maintainedHosts_.changed, &siteFixes_.changed, &cookieNotices_.changed})
        subscriptions_.push_back(source->connect([this] { changed.emit(); }));
}

Path ContentBlocking::defaultDirectory() {
    return Directories::data() / "PrivacyFilters";
}

void ContentBlocking::prepare() {
    // The built-in lists ask the helper first, so that no long compile of the downloaded lists holds up a page.
    for (const auto list :
         {&TrackerProtection::adsList, &TrackerProtection::trackerList, &TrackerProtection::cookieList})
        tasks_.spawn([this, list]() -> Task<> { co_await (builtIn_.*list)(); });
    for (auto* family : {&siteFixes_, &cookieNotices_}) {
        if (family->enabled())
            start(family->prepare());
    }
    tasks_.spawn([this]() -> Task<> { co_await ruleLists({.ads = true, .trackers = true, .cookies = true}); });
}

Task<std::vector<ContentRuleList>> ContentBlocking::ruleLists(Shields shields) {
    std::vector<ContentRuleList> lists;
    if (shields.ads) {
        append(lists, co_await builtIn_.adsList());
        append(lists, co_await siteFixes_.adLists());
        append(lists, co_await cookieNotices_.adLists());
    }
    if (shields.trackers) {
        append(lists, co_await builtIn_.trackerList());
        append(lists, co_await maintainedHosts_.list());
        append(lists, co_await siteFixes_.trackerLists());
    }
    if (shields.cookies)
        append(lists, co_await builtIn_.cookieList());
    co_return lists;
}

std::vector<UserScript> ContentBlocking::userScripts(std::string_view host) const {
    using ScriptletLibrary::Report;
    std::vector scripts{TrackerProtection::cosmeticScript()};
    for (const auto& [family, report] : {std::pair(&siteFixes_, Report::counts), {&cookieNotices_, Report::none}}) {
        if (const auto bundle = family->bundle(host))
            scripts.push_back({.source = ScriptletLibrary::source(*bundle, report), .world = ScriptWorld::page});
    }
    return scripts;
}

JSON ContentBlocking::frameRules(const JSON& message) const {
    auto configurations = JSON::array();
    // Any frame can claim any host, so the answer holds nothing but what the public lists say about it.
    const auto host = memberAs<std::string>(message, "host");
    if (memberOf(message, "type") != "frameRules" || !host || host->size() > maximumHostLength)
        return configurations;
    for (const auto* family : {&siteFixes_, &cookieNotices_}) {
        if (const auto bundle = family->bundle(*host))
            configurations.push_back(ScriptletLibrary::configurationJSON(*bundle));
    }
    return configurations;
}

std::optional<URL> ContentBlocking::cleanedURL(const URL& url) const {
    return siteFixes_.cleanedURL(url);
}

void ContentBlocking::updateIfDue(bool isPrivate, NetworkTransparencyLog log) {
    if (isPrivate || AppLaunch::isRunningUnitTests())
        return;
    // Every window asks each time it comes to the front: most times nothing is due, and nothing is started.
    if (isAnyListDue())
        start(updateWhatIsDue(log));
}

bool ContentBlocking::isAnyListDue() const {
    return maintainedHosts_.isDue() || (maintainedHosts_.automatic() && (siteFixes_.isDue() || cookieNotices_.isDue()));
}

Task<> ContentBlocking::updateWhatIsDue(NetworkTransparencyLog log) {
    if (maintainedHosts_.isDue())
        co_await maintainedHosts_.update(log);
    for (auto* family : {&siteFixes_, &cookieNotices_}) {
        if (maintainedHosts_.automatic() && family->isDue())
            co_await family->update(log, UBlockFilterLists::Refresh::due);
    }
}

void ContentBlocking::start(Task<> operation) {
    tasks_.spawn(std::move(operation));
}

} // namespace Harnwick
