#include "Environment/ResearchServices.h"

#include "Core/Utilities/AppLog.h"

namespace Harnwick {

namespace {

/// The page now, or none when it cannot be read at the moment: asleep, loading or gone.
Task<std::optional<PageContent>> readNow(TabManager& tabs, TabManager::Tab tab) {
    try {
        co_return co_await tabs.extractContent(std::move(tab));
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

} // namespace

ResearchServices::ResearchServices(Services services)
    : researchFlow(services.research, services.networkLog, services.web),
      notesExport(services.notes),
      factCheck(services.networkLog, services.web),
      monitor(services.store, services.background),
      prices(services.store, services.background),
      tabs_(services.tabs) {
    handlers_ = services.background.install({
        .refreshMonitors =
            [this] {
                background_.spawn([this]() -> Task<> {
                    // The next run tries again; the screen shows what the store holds.
                    co_await orNone(monitor.checkNow());
                });
            },
        .refreshPrices = [this] { recordSelectedPrice(); },
        .hasEnabledWatch =
            [this] {
                try {
                    return monitor.hasEnabledWatch();
                } catch (const std::exception&) {
                    return false;
                }
            },
    });
    try {
        if (monitor.hasEnabledWatch())
            services.background.scheduleMonitorsIfIdle();
    } catch (const std::exception&) {
        AppLog::persistence.failure("watchedPagesRead");
    }
}

Task<std::optional<WatchedPage>> ResearchServices::watchSelectedPage(std::string note) {
    const auto tab = tabs_.selectedTab();
    if (!tab || !*tab->url)
        co_return std::nullopt;
    auto page = monitor.watch(**tab->url, std::move(note), *tab->title);
    co_await monitor.takeBaseline(page);
    co_return page;
}

Task<std::vector<PageContent>> ResearchServices::publicPages() {
    auto& tabs = tabs_;
    std::vector<UUID> ids;
    for (const auto& tab : tabs.tabs()) {
        if (!tab->isPrivate && !*tabs.isPrivateWindow)
            ids.push_back(tab->id);
    }
    std::vector<PageContent> pages;
    for (const auto& id : ids) {
        // A tab can close while another is read.
        if (const auto tab = tabs.tab(id)) {
            auto content = co_await readNow(tabs, tab);
            if (!content)
                content = *tab->extractedContent;
            if (content)
                pages.push_back(std::move(*content));
        }
    }
    co_return pages;
}

Task<std::optional<PageContent>> ResearchServices::selectedPage() {
    auto& tabs = tabs_;
    const auto tab = tabs.selectedTab();
    if (!tab)
        co_return std::nullopt;
    const auto id = tab->id;
    auto content = co_await readNow(tabs, tab);
    if (content)
        co_return content;
    if (const auto still = tabs.tab(id))
        co_return *still->extractedContent;
    co_return std::nullopt;
}

void ResearchServices::recordSelectedPrice() {
    const auto tab = tabs_.selectedTab();
    if (!tab || tab->isPrivate || *tabs_.isPrivateWindow || !*tab->extractedContent)
        return;
    try {
        prices.record(**tab->extractedContent);
    } catch (const std::exception&) {
        AppLog::persistence.failure("priceRecord");
    }
}

} // namespace Harnwick
