#include "Features/Research/PageMonitorService.h"

#include "Core/Utilities/HarnwickError.h"
#include "Features/Privacy/HTMLContentFetcher.h"
#include "Platform/Async/Background.h"
#include "Platform/Base/ScopeExit.h"
#include "Platform/Secrets/Cryptography.h"
#include "Platform/Text/Text.h"

namespace Harnwick {

std::string MonitorCheckResult::summary() const {
    auto text = detail + " Changed " + std::to_string(changed) + " of " + std::to_string(checked) + ".";
    if (notFetched > 0)
        text += " Not fetched: " + std::to_string(notFetched) + ".";
    return text;
}

PageMonitorService::PageMonitorService(RecordStore& store, BackgroundTaskSupport& background)
    : pages_(store.table<WatchedPage>()), background_(background) {}

std::vector<WatchedPage> PageMonitorService::all() const {
    return pages_.newestFirst(&WatchedPage::createdAt).all();
}

bool PageMonitorService::hasEnabledWatch() const {
    return !pages_.where(&WatchedPage::isEnabled, true).isEmpty();
}

WatchedPage PageMonitorService::watch(const URL& url, std::string note, std::string title) {
    if (title.empty())
        title = url.host().empty() ? url.string() : url.host();
    auto page = pages_.insert({.urlString = url.string(), .title = std::move(title), .note = std::move(note)});
    background_.scheduleMonitors();
    return page;
}

void PageMonitorService::remove(const WatchedPage& page) {
    pages_.remove(page);
}

std::string PageMonitorService::fingerprint(std::string_view text) {
    return SHA256::hex(Text::prefix(text, fingerprintCharacters));
}

bool PageMonitorService::ingestSnapshot(const URL& url, std::string_view text) {
    const auto page = pages_.where(&WatchedPage::urlString, url.string()).first();
    if (!page)
        return false;
    const auto print = fingerprint(text);
    const auto now = Date::now();
    bool changed = false;
    pages_.update(*page, [&](WatchedPage& stored) {
        changed = !stored.lastFingerprint.empty() && stored.lastFingerprint != print;
        stored.lastCheckedAt = now;
        stored.lastExcerpt = std::string(Text::prefix(text, excerptCharacters));
        if (changed)
            stored.lastChangedAt = now;
        stored.lastFingerprint = print;
    });
    return changed;
}

Task<std::string> PageMonitorService::download(URL url) {
    auto html = co_await HTMLContentFetcher::fetchHTML(std::move(url));
    co_return co_await background(
        [html = std::move(html)] { return HTMLContentFetcher::stripTags(html, fingerprintCharacters); });
}

Task<> PageMonitorService::takeBaseline(WatchedPage page) {
    const auto url = URL::parse(page.urlString);
    if (!url)
        co_return;
    const auto text = co_await orNone(download(*url));
    if (text && !pages_.where(&WatchedPage::urlString, page.urlString).isEmpty())
        ingestSnapshot(*url, *text);
}

Task<MonitorCheckResult> PageMonitorService::checkNow(Fetch fetch) {
    if (fetch)
        co_return co_await check(std::move(fetch));
    // A second check would fetch every page again for the same answer.
    if (isChecking_) {
        co_return co_await suspend<MonitorCheckResult>(
            [this](const Continuation<MonitorCheckResult>& done) { waiting_.push_back(done); });
    }
    isChecking_ = true;
    const ScopeExit done([this] { isChecking_ = false; });
    try {
        auto result = co_await check({});
        for (const auto& waiter : std::exchange(waiting_, {}))
            waiter.resume(result);
        co_return result;
    } catch (...) {
        for (const auto& waiter : std::exchange(waiting_, {}))
            waiter.fail(std::current_exception());
        throw;
    }
}

Task<MonitorCheckResult> PageMonitorService::check(Fetch fetch) {
    std::vector<WatchedPage> enabled;
    std::ranges::copy_if(all(), std::back_inserter(enabled), &WatchedPage::isEnabled);
    MonitorCheckResult result{.checked = static_cast<std::int64_t>(enabled.size())};
    for (const auto& page : enabled) {
        const auto url = URL::parse(page.urlString);
        if (!url) {
            ++result.notFetched;
            continue;
        }
        std::optional<std::string> text;
        if (fetch)
            text = co_await fetch(*url);
        else
            text = co_await orNone(download(*url));
        if (!text) {
            ++result.notFetched;
            continue;
        }
        if (ingestSnapshot(*url, *text))
            ++result.changed;
    }
    co_return result;
}

} // namespace Harnwick
