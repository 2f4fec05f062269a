#include "Core/Utilities/HarnwickError.h"
#include "Environment/AppEnvironment.h"
#include "Features/SiteData/WebsiteDataEraser.h"

namespace Harnwick {

namespace {

template <StoredRecord... Kinds>
void removeEvery(RecordStore& store) {
    (store.table<Kinds>().removeAll(), ...);
}

} // namespace

void AppEnvironment::deleteAllRecords() {
    history.clearAll();
    bookmarks.clearAll();
    removeEvery<AIMessage, AIConversation>(*container);
    notes.clearAll();
    removeEvery<MemoryItem>(*container);
    permissions.clearAll();
    // Through the index, so that a page that is being indexed now is not written after it.
    ai.vectors.clearAll();
    // The agent's log holds goals and whole addresses, so it goes too; sessions, models and preferences stay.
    removeEvery<DownloadRecord, NetworkEvent, ResearchSource, ResearchProject, SavedPage, PageSnapshot, AgentAuditEvent,
                AgentTaskEvent, PriceSnapshot, CollectionItem, Collection, Workspace, BrowserTabState, WatchedPage,
                RecentlyClosedTab, TrackerBlockEvent, SavedPrompt, SharedInboxItem>(*container);
    // The list in memory too, so that the downloads and their total show none.
    downloads.refresh();
}

Task<> AppEnvironment::deleteAllLocalData() {
    deleteAllRecords();
    const auto modelKept = co_await ai.modelManager.removeAll();
    // Last, since a screen that is closed meanwhile ends its wait; the engine finishes the removal all the same.
    co_await WebsiteDataEraser::eraseAll(WebsiteDataStore::persistent());
    // The rest is gone by now, so that is what is left to say.
    if (modelKept)
        throw HarnwickError::storage("Everything else was deleted, but not every model. " + *modelKept);
}

} // namespace Harnwick
