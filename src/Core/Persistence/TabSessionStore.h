#pragma once

#include "Core/Persistence/RecordStore.h"

namespace Harnwick {

/// What the saved session knows of a tab.
struct SessionTab {
    UUID id;
    std::optional<URL> url;
    std::string title;
    bool isPrivate = false;
    bool isPinned = false;
    double scrollOffset = 0;
    std::optional<UUID> workspaceID;
    std::optional<std::string> groupName;

    bool needsScrollRestore() const { return scrollOffset > 8; }
    bool operator==(const SessionTab&) const = default;
};

/// The tabs that come back at the next launch. All windows share one session, and the last to save wins.
class TabSessionStore {
public:
    struct Session {
        std::vector<SessionTab> tabs;
        /// The first pinned tab, or else the last tab.
        UUID selectedID;
    };

    explicit TabSessionStore(RecordStore& store);

    /// Keeps the site, not the page, of each tab that is not private. On failure the old session stays.
    void save(const std::vector<SessionTab>& tabs);
    /// None when there is no tab to restore. Never throws.
    std::optional<Session> restore() const;
    void clear();

private:
    Table<BrowserTabState> states_;
};

} // namespace Harnwick
