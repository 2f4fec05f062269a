#include "Core/Persistence/HarnwickSchema.h"
#include "Core/Persistence/RecordStore.h"
#include "Platform/Storage/Files.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;
using testing::ThrowsMessage;

/// A store as an older version of the browser left it: only the tables of its version.
void writeStoreOfVersion(const Path& file, std::size_t version) {
    Database database(file);
    std::vector<std::unique_ptr<StoredTable>> tables;
    for (const auto& added : std::span(HarnwickSchema::versions()).first(version)) {
        for (const auto& definition : added.tables)
            tables.push_back(std::make_unique<StoredTable>(database, definition)), tables.back()->create();
    }
    database.setUserVersion(static_cast<int>(version));
}

TEST(RecordStore, MigratesOlderStoresKeepingTheirRows) {
    for (const std::size_t version : {1, 2, 3}) {
        const TemporaryDirectory folder;
        const auto file = folder.path() / "store";
        writeStoreOfVersion(file, version);
        {
            RecordStore store(file);
            store.table<Bookmark>().insert({.urlString = "https://example.org/deep?page", .title = "Deep"});
            store.table<HistoryItem>().insert({.urlString = "https://example.org/", .title = "example.org"});
        }
        RecordStore store(file);
        EXPECT_THAT(store.table<Bookmark>().all(), SizeIs(1));
        EXPECT_EQ(store.table<Bookmark>().first()->urlString, "https://example.org/deep?page");
        EXPECT_THAT(store.table<HistoryItem>().all(), SizeIs(1));
        store.table<SharedInboxItem>().insert({.urlString = "https://example.org/"});
        store.table<AgentTaskEvent>().insert({.action = "open"});
        EXPECT_EQ(Database(file).userVersion(), 4);
    }
}

TEST(RecordStore, RefusesAStoreOfANewerVersionAndLeavesItAsItWas) {
    const TemporaryDirectory folder;
    const auto file = folder.path() / "store";
    {
        RecordStore store(file);
        store.table<HistoryItem>().insert({.urlString = "https://example.org/page", .title = "Page"});
    }
    {
        Database database(file);
        database.setUserVersion(5);
        database.execute("CREATE TABLE FutureRecord (value TEXT)");
    }
    const auto before = Files::read(file);
    EXPECT_THAT([&] { RecordStore store(file); },
                ThrowsMessage<DatabaseError>(
                    "The local database was written by a newer version of Harnwick. Update Harnwick to open it."));
    EXPECT_EQ(Files::read(file), before);
    Database database(file);
    EXPECT_EQ(fromSQL<std::string>(database.value("SELECT urlString FROM HistoryItem")), "https://example.org/page");
}

TEST(RecordStore, CutsAutomaticRecordsDownToSitesAtEachOpening) {
    const TemporaryDirectory folder;
    const auto file = folder.path() / "store";
    {
        RecordStore store(file);
        const auto history = store.table<HistoryItem>();
        history.insert({.urlString = "HTTPS://Mixed.Example.COM:8443/path/page?q=1#f",
                        .title = "A page title",
                        .faviconData = Bytes{1, 2},
                        .extractedSummary = "Summary"});
        history.insert({.urlString = "https://clean.example/", .title = "clean.example"});
        history.insert({.urlString = "https://private.example/", .title = "private.example", .isPrivateSession = true});
        for (const auto* unusable : {"file:///etc/passwd", "about:blank", "not an address", ""})
            history.insert({.urlString = unusable, .title = "gone"});

        const auto tabs = store.table<BrowserTabState>();
        tabs.insert({.urlString = "https://example.org/deep?x", .title = "Deep"});
        tabs.insert({.urlString = std::nullopt});
        tabs.insert({.urlString = "https://private.example/", .isPrivate = true});
        tabs.insert({.urlString = "file:///home/page.html"});

        store.table<RecentlyClosedTab>().insert({.urlString = "https://example.org:443/deep", .title = "Deep"});
        store.table<RecentlyClosedTab>().insert({.urlString = "javascript:alert(1)", .title = "Script"});

        const auto chats = store.table<AIConversation>();
        chats.insert({.title = "Kept title"});
        chats.insert({.title = "Page title", .relatedURLString = "https://Chat.Example/page"});
        chats.insert({.title = "Page title", .relatedURLString = "mailto:someone@example.org"});

        store.table<EmbeddingChunk>().insert({.kind = "page"});
        store.table<EmbeddingChunk>().insert({.kind = "note"});
    }
    RecordStore store(file);
    const auto history = store.table<HistoryItem>().orderedBy(&HistoryItem::urlString).all();
    ASSERT_THAT(history, SizeIs(2));
    EXPECT_EQ(history[0].urlString, "https://clean.example/");
    EXPECT_EQ(history[1].urlString, "https://mixed.example.com:8443/");
    EXPECT_EQ(history[1].title, "mixed.example.com");
    EXPECT_EQ(history[1].faviconData, std::nullopt);
    EXPECT_EQ(history[1].extractedSummary, std::nullopt);

    const auto tabs = store.table<BrowserTabState>().all();
    ASSERT_THAT(tabs, SizeIs(1));
    EXPECT_EQ(tabs[0].urlString, "https://example.org/");
    EXPECT_EQ(tabs[0].title, "example.org");

    const auto closed = store.table<RecentlyClosedTab>().all();
    ASSERT_THAT(closed, SizeIs(1));
    EXPECT_EQ(closed[0].urlString, "https://example.org:443/");

    const auto chats = store.table<AIConversation>().all();
    ASSERT_THAT(chats, SizeIs(3));
    EXPECT_EQ(chats[0].title, "Kept title");
    EXPECT_EQ(chats[1].title, "chat.example");
    EXPECT_EQ(chats[1].relatedURLString, "https://chat.example/");
    EXPECT_EQ(chats[2].title, "Chat");
    EXPECT_EQ(chats[2].relatedURLString, std::nullopt);

    EXPECT_THAT(mapped(store.table<EmbeddingChunk>().all(), &EmbeddingChunk::kind), ElementsAre("note"));
}

TEST(RecordStore, DoesNotWriteToAStoreThatIsClean) {
    const TemporaryDirectory folder;
    const auto file = folder.path() / "store";
    {
        RecordStore store(file);
        store.table<HistoryItem>().insert({.urlString = "https://example.org/", .title = "example.org"});
        store.table<BrowserTabState>().insert({.urlString = "https://example.org/", .title = "example.org"});
    }
    const auto before = Files::read(file);
    const RecordStore store(file);
    EXPECT_EQ(Files::size(Path(file) += "-wal"), 0);
    EXPECT_EQ(Files::read(file), before);
}

TEST(RecordStore, CascadesToChildren) {
    RecordStore store;
    const auto folder = store.table<BookmarkFolder>().insert({.name = "Folder"});
    store.table<Bookmark>().insert({.urlString = "https://a.example/", .folder = folder.rowID});
    store.table<Bookmark>().insert({.urlString = "https://b.example/"});
    const auto project = store.table<ResearchProject>().insert({.query = "q"});
    store.table<ResearchSource>().insert({.project = project.rowID});
    const auto collection = store.table<Collection>().insert({.name = "c"});
    store.table<CollectionItem>().insert({.collection = collection.rowID});

    store.table<BookmarkFolder>().remove(folder);
    store.table<ResearchProject>().remove(project);
    store.table<Collection>().remove(collection);
    EXPECT_THAT(mapped(store.table<Bookmark>().all(), &Bookmark::urlString), ElementsAre("https://b.example/"));
    EXPECT_TRUE(store.table<ResearchSource>().isEmpty());
    EXPECT_TRUE(store.table<CollectionItem>().isEmpty());
}

} // namespace
} // namespace Harnwick
