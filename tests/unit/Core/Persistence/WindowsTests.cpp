#include "Core/Persistence/AppDirectories.h"
#include "Core/Persistence/ConversationStore.h"
#include "Core/Persistence/HistoryStore.h"
#include "Core/Persistence/TabSessionStore.h"
#include "Core/Settings/SettingsStore.h"
#include "Platform/Storage/Files.h"
#include "Platform/Storage/UserDefaults.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::SizeIs;

/// The stores of one window, over the store and the settings that all windows share.
struct Window {
    Window(RecordStore& store, SettingsStore& settings)
        : history(store, settings), conversations(store, settings), session(store) {}

    HistoryStore history;
    ConversationStore conversations;
    TabSessionStore session;
};

TEST(Windows, SeeEachOthersChangesAndNeverUndoThem) {
    UserDefaults defaults;
    SettingsStore settings(defaults);
    settings.saveHistory.set(true);
    settings.saveAIChats.set(true);
    RecordStore store;
    Window first(store, settings);
    Window second(store, settings);

    first.history.recordVisit(URL("https://example.org/a"), false);
    second.history.recordVisit(URL("https://example.org/b"), false);
    EXPECT_EQ(first.history.items().front().visitCount, 2);

    // A chat held by one window since before the other wrote to it keeps both windows' messages.
    const auto chat = first.conversations.create("Chat", std::nullopt, false);
    second.conversations.append(chat, {.content = "From the second"});
    first.conversations.append(chat, {.content = "From the first"});
    EXPECT_THAT(second.conversations.turns(second.conversations.recent().front()),
                ElementsAre(ChatTurn{ChatTurn::Role::user, "From the second"},
                            ChatTurn{ChatTurn::Role::user, "From the first"}));

    // One switch for all windows, read at each visit.
    settings.saveHistory.set(false);
    second.history.recordVisit(URL("https://other.example/"), false);
    EXPECT_THAT(first.history.items(), SizeIs(1));

    // All windows share one session, and the last to save wins.
    first.session.save({{.id = UUID::generate(), .url = URL("https://first.example/")}});
    second.session.save({{.id = UUID::generate(), .url = URL("https://second.example/")}});
    EXPECT_EQ(first.session.restore()->tabs.front().url, URL("https://second.example/"));
}

TEST(AppDirectories, PrepareFoldersForTheOwnerOnly) {
    Files::createDirectory(AppDirectories::store());
    const auto old = AppDirectories::store() / "old";
    Files::write(old, "x");
    fs::permissions(AppDirectories::store(), fs::perms::all);
    fs::permissions(old, fs::perms::all);

    AppDirectories::prepare();
    for (const auto& folder : {AppDirectories::store(), AppDirectories::models()}) {
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
        EXPECT_TRUE(Files::exists(folder / "CACHEDIR.TAG")) << folder;
    }
    EXPECT_EQ(fs::status(old).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    EXPECT_FALSE(Files::exists(AppDirectories::downloads()));

    {
        RecordStore store(AppDirectories::storeFile());
        store.table<Note>().insert({.title = "Kept aside"});
    }
    // As a store that does not open leaves them: its log and shared memory beside it.
    Files::write(Path(AppDirectories::storeFile()) += "-wal", "log");
    Files::write(Path(AppDirectories::storeFile()) += "-shm", "memory");
    Files::createDirectory(AppDirectories::models() / "model");
    const auto first = AppDirectories::setStoreAside();
    const auto second = AppDirectories::setStoreAside();
    EXPECT_THAT(second, testing::IsEmpty());
    ASSERT_THAT(first, SizeIs(3));
    EXPECT_THAT(first[0].filename().string(),
                testing::MatchesRegex(R"(Harnwick-damaged-[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}\.store)"));
    EXPECT_EQ(first[1], Path(first[0]) += "-wal");
    EXPECT_EQ(Files::read(first[2]), "memory");
    // Files that are not the store's stay where they are.
    EXPECT_THAT(Files::list(AppDirectories::store()),
                ElementsAre(AppDirectories::store() / "CACHEDIR.TAG", first[0], first[2], first[1], old));
    EXPECT_EQ(fs::status(AppDirectories::store()).permissions(), fs::perms::owner_all);
    EXPECT_TRUE(Files::exists(AppDirectories::models() / "model"));
    EXPECT_TRUE(RecordStore(AppDirectories::storeFile()).table<Note>().isEmpty());
    fs::remove(first[1]);
    fs::remove(first[2]);
    EXPECT_EQ(RecordStore(first[0]).table<Note>().all().front().title, "Kept aside");
}

} // namespace
} // namespace Harnwick
