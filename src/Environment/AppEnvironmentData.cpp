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
    // The agent's log holds goals and whole addresses, so it goes too; sessions, models and preferences stay.
    removeEvery<DownloadRecord, NetworkEvent, EmbeddingChunk, ResearchSource, ResearchProject, SavedPage, PageSnapshot,
                AgentAuditEvent, AgentTaskEvent, PriceSnapshot, CollectionItem, Collection, Workspace, BrowserTabState,
                WatchedPage, RecentlyClosedTab, TrackerBlockEvent, SavedPrompt, SharedInboxItem>(*container);
}

Task<> AppEnvironment::deleteAllLocalData() {
    deleteAllRecords();
    ai.modelManager.removeAll();
    // Last, since a screen that is closed meanwhile ends its wait; the engine finishes the removal all the same.
    co_await WebsiteDataEraser::eraseAll(WebsiteDataStore::persistent());
}

} // namespace Harnwick
