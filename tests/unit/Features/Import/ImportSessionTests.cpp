#include "Features/Import/BrowserImportSession.h"
#include "Platform/Database/Database.h"
#include "Platform/Storage/Files.h"
#include "Platform/Storage/UserDefaults.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

constexpr std::string_view exported = R"({"metadata": {}, "history": [
    {"url": "https://tides.example/today", "title": "Tides", "time_usec": 1704067200000000}]})";

class ImportSession : public testing::Test {
protected:
    ImportSession() {
        settings.saveHistory.set(true);
        Files::write(file, exported);
        Files::write(bookmarksFile, "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT><H3>Sea</H3><DL>"
                                    "<DT><A HREF=\"https://waves.example/\">Waves</A></DL></DL>");
    }

    void readAndWait(const std::filesystem::path& path) {
        session.read(path);
        runUntil([&] { return !session.reading.get() && !session.isBusy(); });
    }

    void importAndWait() {
        session.runImport();
        runUntil([&] { return !session.importing.get() && !session.isBusy(); });
    }

    const TemporaryDirectory folder;
    const std::filesystem::path file = folder.path() / "History.json";
    const std::filesystem::path bookmarksFile = folder.path() / "bookmarks.html";
    UserDefaults defaults;
    SettingsStore settings{defaults};
    RecordStore store;
    HistoryStore history{store, settings};
    BookmarkStore bookmarks{store};
    BrowserImportSession session{bookmarks, history, settings};
};

TEST_F(ImportSession, HistoryThatIsRefusedCanBeImportedAgainAndUndoTakesBackBothTries) {
    readAndWait(bookmarksFile);
    ASSERT_TRUE(session.payload.get());
    // A payload of both kinds, as an archive gives, with history switched off after reading.
    auto both = *session.payload.get();
    both.history.push_back({URL("https://tides.example/"), "Tides", Date::fromUnixTime(1'704'067'200), 2});
    session.payload.set(std::make_shared<const BrowserImportPayload>(both));
    session.includeHistory.set(true);
    settings.saveHistory.set(false);
    EXPECT_TRUE(session.canImport()) << "for the bookmarks";

    importAndWait();
    EXPECT_EQ(session.errorMessage.get(), "Turn on Save history in Settings to import history.");
    EXPECT_EQ(session.summary.get(), "1 bookmark added in 1 new folder.");
    EXPECT_TRUE(session.payload.get()) << "the preview stays";

    settings.saveHistory.set(true);
    importAndWait();
    EXPECT_EQ(session.errorMessage.get(), std::nullopt);
    EXPECT_EQ(session.summary.get(), "0 bookmarks added (1 already saved). 1 history page added.");
    EXPECT_FALSE(session.payload.get());
    EXPECT_EQ(bookmarks.bookmarks().size(), 1u);

    session.undo();
    EXPECT_EQ(session.summary.get(), "Import undone.");
    EXPECT_FALSE(session.canUndo.get());
    EXPECT_TRUE(bookmarks.bookmarks().empty());
    EXPECT_TRUE(history.items().empty());
    EXPECT_EQ(bookmarks.folders().size(), 1u) << "the folder that the first try made is gone too";
}

TEST_F(ImportSession, AHistoryFileWhileSaveHistoryIsOffOffersNothingToImport) {
    settings.saveHistory.set(false);
    readAndWait(file);
    ASSERT_TRUE(session.payload.get());
    EXPECT_FALSE(session.includeBookmarks.get());
    EXPECT_FALSE(session.includeHistory.get());
    EXPECT_FALSE(session.canImport());
}

TEST_F(ImportSession, TheSummarySaysWhatTheFileHeldBeyondWhatWasReadWithEveryNumberWrittenAlike) {
    using Unread = BrowserImportPayload::Unread;
    const std::pair<Unread, std::string> rows[] = {
        {{.bookmarksPastLimit = 12'345, .historyPastLimit = true, .historyUnfinished = true},
         "1 bookmark added in 1 new folder. Only the first 100,000 bookmarks are read, so 12,345 more in the file are "
         "left out. 1 history page added. Only the newest 50,000 history pages are read, so older ones in the file "
         "are left out. Some of the history couldn’t be read, as the file is damaged."},
        {{.bookmarksUnfinished = true},
         "1 bookmark added in 1 new folder. Some of the bookmarks couldn’t be read, as the file is damaged. 1 history "
         "page added."},
    };
    for (const auto& [unread, summary] : rows) {
        readAndWait(bookmarksFile);
        ASSERT_TRUE(session.payload.get());
        auto partial = *session.payload.get();
        partial.history.push_back({URL("https://tides.example/"), "Tides", Date::fromUnixTime(1'704'067'200), 2});
        partial.unread = unread;
        session.payload.set(std::make_shared<const BrowserImportPayload>(partial));
        session.includeHistory.set(true);
        importAndWait();
        EXPECT_EQ(session.summary.get(), summary);
        session.undo();
    }
}

TEST(ImportUnread, ADamagedFileSaysWhetherNoneOrSomeOfItsBookmarksAndHistoryWereRead) {
    using Unread = BrowserImportPayload::Unread;
    const ImportedBookmark bookmark{.url = URL("https://tides.example/"), .title = "Tides"};
    const ImportedVisit visit{URL("https://tides.example/"), "Tides", Date::fromUnixTime(1'704'067'200), 1};
    struct Case {
        std::vector<ImportedBookmark> bookmarks;
        std::vector<ImportedVisit> history;
        Unread unread;
        std::vector<std::string> sentences;
    };
    const Case cases[] = {
        {{}, {visit}, {.bookmarksUnfinished = true}, {"None of the bookmarks could be read, as the file is damaged"}},
        {{},
         {visit},
         {.bookmarksUnfinished = true, .bookmarksInFile = 3'005},
         {"None of the 3,005 bookmarks in the file could be read, as the file is damaged"}},
        {{},
         {visit},
         {.bookmarksUnfinished = true, .bookmarksInFile = 1},
         {"The one bookmark in the file couldn\u2019t be read, as the file is damaged"}},
        {{bookmark},
         {visit},
         {.bookmarksUnfinished = true, .bookmarksInFile = 3'005},
         {"Some of the bookmarks couldn\u2019t be read, as the file is damaged"}},
        {{bookmark}, {}, {.historyUnfinished = true}, {"None of the history could be read, as the file is damaged"}},
        {{bookmark},
         {visit},
         {.historyUnfinished = true},
         {"Some of the history couldn\u2019t be read, as the file is damaged"}},
        {{bookmark}, {visit}, {}, {}},
    };
    for (const auto& [bookmarks, history, unread, sentences] : cases) {
        BrowserImportPayload payload;
        payload.bookmarks = bookmarks;
        payload.history = history;
        payload.unread = unread;
        EXPECT_EQ(BrowserImportSession::unreadSentences(payload, true, true), sentences);
    }
}

TEST_F(ImportSession, ReadingFailuresLeaveNoPreview) {
    const auto empty = folder.path() / "empty.html";
    Files::write(empty, "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL></DL>");
    // The tables of a history, whose rows a running browser still keeps in the log beside the file.
    const auto running = folder.path() / "History";
    {
        Database database(running);
        database.execute("CREATE TABLE urls (id INTEGER PRIMARY KEY, url TEXT, title TEXT, visit_count INTEGER, "
                         "last_visit_time INTEGER)");
        database.execute("CREATE TABLE visits (id INTEGER PRIMARY KEY)");
    }
    const std::pair<std::filesystem::path, std::string> rows[] = {
        {empty, "No bookmarks or history were found in empty.html, so there is nothing to import."},
        {running, "No bookmarks or history were found in History, as its browser was probably running when it was "
                  "copied. Quit the browser, copy the file from its profile folder again, and choose the copy."},
        {folder.path() / "missing.json", "No such file or directory"},
    };
    for (const auto& [path, message] : rows) {
        readAndWait(bookmarksFile);
        readAndWait(path);
        EXPECT_EQ(session.errorMessage.get(), message);
        EXPECT_FALSE(session.payload.get());
    }
}

} // namespace
} // namespace Harnwick
