#include "Core/Persistence/TabSessionStore.h"

#include "Core/Security/URLValidator.h"

namespace Harnwick {

TabSessionStore::TabSessionStore(RecordStore& store) : states_(store.table<BrowserTabState>()) {}

void TabSessionStore::save(const std::vector<SessionTab>& tabs) {
    std::vector<BrowserTabState> states;
    for (std::int64_t position = -1; const auto& tab : tabs) {
        ++position;
        const auto site = URLValidator::automaticSite(tab.url);
        if (tab.isPrivate || !site)
            continue;
        states.push_back({.id = tab.id,
                          .urlString = site->string(),
                          .title = site->host(),
                          .isPinned = tab.isPinned,
                          .scrollOffset = tab.scrollOffset,
                          .workspaceID = tab.workspaceID,
                          .groupName = tab.groupName,
                          .orderIndex = position});
    }
    try {
        if (!states.empty())
            states_.replaceAll(states);
        else if (!states_.isEmpty())
            clear();
    } catch (const DatabaseError&) {
        // The next change to the tabs saves again.
    }
}

std::optional<TabSessionStore::Session> TabSessionStore::restore() const {
    std::vector<SessionTab> tabs;
    try {
        states_.orderedBy(&BrowserTabState::orderIndex).forEach([&](BrowserTabState state) {
            if (state.isPrivate || !state.urlString || state.urlString->empty())
                return;
            tabs.push_back({.id = state.id,
                            .url = URL::parse(*state.urlString),
                            .title = std::move(state.title),
                            .isPinned = state.isPinned,
                            .scrollOffset = state.scrollOffset,
                            .workspaceID = state.workspaceID,
                            .groupName = std::move(state.groupName)});
        });
    } catch (const DatabaseError&) {
        return std::nullopt;
    }
    if (tabs.empty())
        return std::nullopt;
    const auto pinned = std::ranges::find_if(tabs, &SessionTab::isPinned);
    const auto selectedID = pinned != tabs.end() ? pinned->id : tabs.back().id;
    return Session{std::move(tabs), selectedID};
}

void TabSessionStore::clear() {
    states_.removeAll();
}

} // namespace Harnwick
