#include "Environment/AppEnvironment.h"
#include "Platform/Storage/Directories.h"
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
    store.table<DownloadRecord>().insert({.filename = "report.pdf", .byteCount = 4096});
    env.downloads.refresh();

    env.deleteAllRecords();

    EXPECT_EQ(store.table<HistoryItem>().count(), 0U);
    EXPECT_EQ(store.table<Bookmark>().count(), 0U);
    EXPECT_EQ(store.table<Note>().count(), 0U);
    EXPECT_EQ(store.table<AgentTaskEvent>().count(), 0U);
    EXPECT_EQ(store.table<NetworkEvent>().count(), 0U);
    // The downloads screen reads the list in memory.
    EXPECT_TRUE(env.downloads.items().empty());
    EXPECT_EQ(store.table<BrowsingSession>().count(), 1U);
    EXPECT_EQ(store.table<ModelRecord>().count(), 1U);
    EXPECT_EQ(store.table<UserPreferenceRecord>().count(), 1U);
    // The bookmarks keep their root, so that a new one has somewhere to go.
    EXPECT_EQ(store.table<BookmarkFolder>().count(), 1U);
}

} // namespace
} // namespace Harnwick

namespace Harnwick {
namespace {

class Commands : public testing::Test {
protected:
    UserDefaults defaults;
    ProcessStore process{defaults};
    AppEnvironment env{process};

    TabManager::Tab open(const std::string& address) { return env.tabs.newTab(false, URL(address)); }
};

TEST_F(Commands, ZoomStepsStopAtTheEnds) {
    const auto tab = open("https://news.example/");
    for (const auto& [start, command, expected] : std::vector<std::tuple<double, AppCommand, double>>{
             {0.8, AppCommand::zoomOut, 0.75},
             {2.95, AppCommand::zoomIn, 3.0},
             {1.0, AppCommand::zoomIn, 1.1},
             {2.0, AppCommand::zoomReset, 1.0},
         }) {
        tab->pageZoom.set(start);
        env.perform(command);
        EXPECT_DOUBLE_EQ(*tab->pageZoom, expected) << start;
    }
}

TEST_F(Commands, ZoomNeedsAPageAndBookmarksAnAddress) {
    // A local page has no site to keep its zoom for: its tab keeps it.
    const auto file = open("file:///home/me/notes.html");
    env.perform(AppCommand::zoomIn);
    EXPECT_DOUBLE_EQ(*file->pageZoom, 1.1);
    EXPECT_TRUE(defaults.value("hwkx.pageZoomByHost").is_null());

    const auto blank = env.tabs.newTab(false);
    env.perform(AppCommand::bookmarkPage);
    EXPECT_EQ(env.container->table<Bookmark>().count(), 0U);
    env.perform(AppCommand::zoomIn);
    EXPECT_DOUBLE_EQ(*blank->pageZoom, 1.0);
}

TEST_F(Commands, BookmarkingTwiceTakesTheBookmarkAway) {
    open("https://news.example/");
    env.perform(AppCommand::bookmarkPage);
    EXPECT_TRUE(env.bookmarks.isBookmarked(URL("https://news.example/")));
    env.perform(AppCommand::bookmarkPage);
    EXPECT_FALSE(env.bookmarks.isBookmarked(URL("https://news.example/")));
}

TEST_F(Commands, NumberedTabsCountVisibleTabsAndNineIsTheLast) {
    const auto tabs = std::vector{env.tabs.selectedTab(), open("https://a.example/"), open("https://b.example/")};
    ASSERT_EQ(env.tabs.visibleTabs().size(), 3U);
    env.perform(AppCommand::tab1);
    EXPECT_EQ(env.tabs.selectedTab(), tabs[0]);
    env.perform(AppCommand::tab9);
    EXPECT_EQ(env.tabs.selectedTab(), tabs[2]);
    env.perform(AppCommand::tab5);
    EXPECT_EQ(env.tabs.selectedTab(), tabs[2]);
}

TEST_F(Commands, OpeningAWindowsScreenChangesNoOtherWindow) {
    AppEnvironment other(process);
    env.tabSearchPrefill.set("news");
    env.perform(AppCommand::showTabs);
    env.perform(AppCommand::findOnPage);
    EXPECT_TRUE(*env.showTabs);
    EXPECT_EQ(*env.tabSearchPrefill, "");
    EXPECT_TRUE(*env.showFindBar);
    EXPECT_FALSE(*other.showTabs);
    EXPECT_FALSE(*other.showFindBar);
}

} // namespace
} // namespace Harnwick

namespace Harnwick {
namespace {

// The user's own speech models come first, then the installed ones, each time the chosen kind before the other, so
// that listening works with either file alone.
TEST(VoiceServices, TriesTheChosenSpeechModelFirstAndTheOtherAfterIt) {
    const auto names = [](SpeechModelChoice choice) {
        return mapped(VoiceServices::speechModels(choice), [](const Path& file) {
            return (file.parent_path() == Directories::resources() ? "installed " : "own ") + file.stem().string();
        });
    };
    EXPECT_THAT(names(SpeechModelChoice::accurate),
                testing::ElementsAre("own whisper-small", "own whisper-base", "own whisper-tiny",
                                     "installed whisper-small", "installed whisper-base"));
    EXPECT_THAT(names(SpeechModelChoice::quick),
                testing::ElementsAre("own whisper-base", "own whisper-tiny", "own whisper-small",
                                     "installed whisper-base", "installed whisper-small"));
}

} // namespace
} // namespace Harnwick
