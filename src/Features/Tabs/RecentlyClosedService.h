#pragma once

#include "Core/Persistence/RecordStore.h"

namespace Harnwick {

class TabManager;

/// The public tabs that were closed last, shared by all windows. A tab is remembered by its site root only, and a
/// private one not at all.
class RecentlyClosedService {
public:
    static constexpr std::size_t cap = 50;

    explicit RecentlyClosedService(RecordStore& store) : rows_(store.table<RecentlyClosedTab>()) {}

    /// Throws `DatabaseError`.
    void record(const std::optional<URL>& url, bool isPrivate);
    /// Newest first.
    std::vector<RecentlyClosedTab> all() const;
    /// Opens the site in a new tab and forgets the row. Throws `HarnwickError` when the row holds no address.
    URL restore(const RecentlyClosedTab&, TabManager&);
    URL restoreLast(TabManager&);

private:
    Table<RecentlyClosedTab> rows_;
};

} // namespace Harnwick
