#include "Core/Persistence/HistoryStore.h"

#include "Core/Security/URLValidator.h"
#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Platform/Base/ScopeExit.h"

namespace Harnwick {

namespace {

/// How many visits are imported before the window gets a turn.
constexpr std::size_t importBatchSize = 2000;

} // namespace

HistoryStore::HistoryStore(RecordStore& store, const SettingsStore& settings)
    : store_(store), settings_(settings), items_(store.table<HistoryItem>()) {}

void HistoryStore::recordVisit(const URL& url, bool isPrivate) {
    const auto site = URLValidator::automaticSite(url);
    if (!settings_.saveHistory.get() || isPrivate || !site)
        return;
    try {
        const auto known = itemFor(*site);
        if (!known) {
            items_.insert({.urlString = site->string(), .title = site->host()});
            return;
        }
        items_.update(*known, [&](HistoryItem& item) {
            // An imported count can be any number.
            if (item.visitCount < std::numeric_limits<std::int64_t>::max())
                ++item.visitCount;
            item.visitedAt = Date::now();
            item.title = site->host();
            item.faviconData.reset();
        });
    } catch (const DatabaseError&) {
        // A visit that cannot be recorded must not get in the way of the page.
    }
}

std::vector<HistoryItem> HistoryStore::items(std::string_view matching, std::optional<std::size_t> limit) const {
    auto items = matching.empty() ? items_.newestFirst(&HistoryItem::visitedAt).limit(limit).all()
                                  : items_.search(matching, limit);
    std::erase_if(items, std::mem_fn(&HistoryItem::isPrivateSession));
    return items;
}

bool HistoryStore::prepareSearch(std::size_t count) const {
    try {
        return items_.prepareSearch(count);
    } catch (const DatabaseError&) {
        // The search reads what it needs itself.
        return true;
    }
}

std::vector<HistoryStore::Section> HistoryStore::grouped(std::string_view matching) const {
    auto sections = mapped(allCases<HistoryPeriod>(), [](HistoryPeriod period) { return Section{period}; });
    const HistoryPeriods periods;
    for (auto& item : items(matching))
        sections[static_cast<std::size_t>(periods.containing(item.visitedAt))].items.push_back(std::move(item));
    std::erase_if(sections, [](const Section& section) { return section.items.empty(); });
    return sections;
}

std::vector<HistoryItem> HistoryStore::frequentlyVisited(std::size_t limit) const {
    return items_.where(&HistoryItem::isPrivateSession, false)
        .orderedBy(&HistoryItem::visitCount, SortOrder::descending)
        .newestFirst(&HistoryItem::visitedAt)
        .limit(limit)
        .all();
}

Task<HistoryStore::ImportResult> HistoryStore::importVisits(std::vector<ImportedVisit> visits) {
    if (!settings_.saveHistory.get())
        throw HarnwickError::permissionDenied("Turn on Save history in Settings to import history.");

    ImportResult result;
    ScopeExit takeBack([&] {
        try {
            undoImport(result);
        } catch (const DatabaseError&) {
            // The caller hears of the failure that ended the import.
        }
    });
    for (std::span rest(visits); !rest.empty();) {
        const auto batch = rest.first(std::min(rest.size(), importBatchSize));
        // The ids of rows that are rolled back will be given out again, so they must not reach `result`.
        ImportResult saved;
        store_.transaction([&] {
            for (const auto& visit : batch)
                merge(visit, saved);
        });
        std::ranges::move(saved.created, std::back_inserter(result.created));
        result.updated += saved.updated;
        rest = rest.subspan(batch.size());
        if (!rest.empty())
            co_await yield();
    }
    takeBack.dismiss();
    co_return result;
}

void HistoryStore::undoImport(const ImportResult& result) {
    remove(result.created);
}

void HistoryStore::remove(const HistoryItem& item) {
    items_.remove(item);
}

void HistoryStore::remove(const std::vector<HistoryItem>& items) {
    store_.transaction([&] {
        for (const auto& item : items)
            items_.remove(item);
    });
}

void HistoryStore::clearAll() {
    items_.removeAll();
}

std::optional<HistoryItem> HistoryStore::itemFor(const URL& site) const {
    return items_.where(&HistoryItem::urlString, site.string()).where(&HistoryItem::isPrivateSession, false).first();
}

void HistoryStore::merge(const ImportedVisit& visit, ImportResult& result) {
    const auto site = URLValidator::automaticSite(visit.url);
    if (!site)
        return;
    const auto known = itemFor(*site);
    if (!known) {
        result.created.push_back(items_.insert({.urlString = site->string(),
                                                .title = site->host(),
                                                .visitedAt = visit.lastVisit,
                                                .visitCount = std::max<std::int64_t>(visit.visitCount, 1)}));
    } else if (visit.lastVisit > known->visitedAt || visit.visitCount > known->visitCount) {
        items_.update(*known, [&](HistoryItem& item) {
            item.title = site->host();
            item.visitedAt = std::max(item.visitedAt, visit.lastVisit);
            item.visitCount = std::max(item.visitCount, visit.visitCount);
        });
        ++result.updated;
    }
}

} // namespace Harnwick
