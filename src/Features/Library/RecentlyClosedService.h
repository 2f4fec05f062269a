#pragma once

#include "Core/Persistence/RecordStore.h"

namespace Harnwick {

class TabManager;

/// The sites of the public tabs that were closed last. Of a tab only its site root is kept, titled with the host;
/// of a private tab nothing. Every window sees the same list.
class RecentlyClosedService {
public:
    static constexpr std::size_t cap = 50;

    explicit RecentlyClosedService(RecordStore& store) : tabs_(store.table<RecentlyClosedTab>()) {}

    /// The title is never stored. Throws when the store fails.
    void record(const std::optional<URL>& url, std::string_view title, bool isPrivate);
    /// Newest first, at most `cap`.
    std::vector<RecentlyClosedTab> all() const;
    /// Opens the site in a new tab of `tabs` and forgets it. Throws when the stored address is not one.
    URL restore(const RecentlyClosedTab& closed, TabManager& tabs);
    /// Throws "No recently closed tab" when there is none.
    URL restoreLast(TabManager& tabs);

private:
    Table<RecentlyClosedTab> tabs_;
};

} // namespace Harnwick
