#include "Environment/AppEnvironment.h"
#include "Platform/Storage/UserDefaults.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

TEST(AppEnvironment, DeletingEverythingKeepsOnlySessionsModelsAndPreferences) {
    UserDefaults defaults;
    ProcessStore process(defaults);
    AppEnvironment env(process);
    auto& store = *env.container;
    env.history.recordVisit(URL("https://news.example/today"), false);
    env.bookmarks.add(URL("https://news.example/"), "News");
    env.notes.create({.title = "Shopping"});
    store.table<AgentTaskEvent>().insert({.goal = "Book a table at https://food.example/?name=me"});
    store.table<NetworkEvent>().insert({.destination = "archive.org"});
    store.table<BrowsingSession>().insert({});
    store.table<ModelRecord>().insert({});
    store.table<UserPreferenceRecord>().insert({});

    env.deleteAllRecords();

    EXPECT_EQ(store.table<HistoryItem>().count(), 0U);
    EXPECT_EQ(store.table<Bookmark>().count(), 0U);
    EXPECT_EQ(store.table<Note>().count(), 0U);
    EXPECT_EQ(store.table<AgentTaskEvent>().count(), 0U);
    EXPECT_EQ(store.table<NetworkEvent>().count(), 0U);
    EXPECT_EQ(store.table<BrowsingSession>().count(), 1U);
    EXPECT_EQ(store.table<ModelRecord>().count(), 1U);
    EXPECT_EQ(store.table<UserPreferenceRecord>().count(), 1U);
    // The bookmarks keep their root, so that a new one has somewhere to go.
    EXPECT_EQ(store.table<BookmarkFolder>().count(), 1U);
}

} // namespace
} // namespace Harnwick
