#pragma once

#include "Core/Persistence/HistoryPeriod.h"
#include "Core/Persistence/RecordStore.h"
#include "Core/Shared/ImportedData.h"
#include "Platform/Async/Task.h"

namespace Harnwick {

class SettingsStore;

/// The browsing history: one row for each site, never for a page, and nothing of private browsing.
class HistoryStore {
public:
    struct Section {
        HistoryPeriod period;
        std::vector<HistoryItem> items;
    };

    struct ImportResult {
        std::vector<HistoryItem> created;
        /// How many visits changed a row that existed already.
        std::size_t updated = 0;
    };

    HistoryStore(RecordStore& store, const SettingsStore& settings);

    /// Counts a visit to the site of `url`, if history is being saved. Never throws.
    void recordVisit(const URL& url, bool isPrivate);

    /// Newest first. `matching` is looked for in titles and addresses, ignoring case and diacritics.
    std::vector<HistoryItem> items(std::string_view matching = {},
                                   std::optional<std::size_t> limit = std::nullopt) const;
    /// Only periods that have items.
    std::vector<Section> grouped(std::string_view matching = {}) const;
    std::vector<HistoryItem> frequentlyVisited(std::size_t limit = 8) const;
    /// Prepares up to `count` items more for the first search with `matching`, which otherwise reads every item at
    /// once. True once all are prepared. Never throws.
    bool prepareSearch(std::size_t count) const;
    /// Counts the changes of the stored items, after which a search may need preparing again.
    std::uint64_t searchRevision() const { return items_.revision(); }

    /// Merges by the later date and the larger count. An import that fails or is cancelled takes back the rows
    /// it created. Throws while history is not being saved.
    Task<ImportResult> importVisits(std::vector<ImportedVisit> visits);
    /// Deletes the rows that the import created; what it merged stays.
    void undoImport(const ImportResult& result);

    void remove(const HistoryItem& item);
    /// Removes them all in one step.
    void remove(const std::vector<HistoryItem>& items);
    void clearAll();

private:
    std::optional<HistoryItem> itemFor(const URL& site) const;
    void merge(const ImportedVisit& visit, ImportResult& result);

    RecordStore& store_;
    const SettingsStore& settings_;
    Table<HistoryItem> items_;
};

} // namespace Harnwick
