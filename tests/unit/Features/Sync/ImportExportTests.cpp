#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/Retrieval/ResearchEngine.h"
#include "Features/Sync/ImportExportService.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Storage/UserDefaults.h"
#include "support/TestSupport.h"
#include "unit/Core/Persistence/StoreFailures.h"

namespace Harnwick {
namespace {

using testing::EndsWith;
using testing::IsEmpty;
using testing::SizeIs;

struct ImportExport : testing::Test {
    UserDefaults defaults;
    SettingsStore settings{defaults};
    RecordStore store;
    BookmarkStore bookmarks{store};
    NoteStore notes{store};
    ConversationStore conversations{store, settings};
    ResearchEngine research{store};
    ImportExportService transfer{store, notes, bookmarks, conversations, research};

    ImportExport() { settings.saveAIChats.set(true); }
};

TEST_F(ImportExport, ExportsEverythingAsSortedJSONWithTheNotesBeside) {
    const auto empty = transfer.exportAll();
    EXPECT_EQ(parseJSON(empty.json), JSON({{"app", "Harnwick"},
                                           {"bookmarks", JSON::array()},
                                           {"chats", JSON::array()},
                                           {"research", JSON::array()},
                                           {"watches", JSON::array()}}));
    EXPECT_EQ(empty.notesMarkdown, "");

    bookmarks.add(URL("https://kettle.example/"), "Kettle", std::nullopt, {"home", "kitchen"});
    for (int index = 0; index < 35; ++index)
        conversations.create(fmt::format("Chat {}", index), std::nullopt, index % 5 == 0);
    research.createProject("kettles");
    store.table<WatchedPage>().insert({.urlString = "https://kettle.example/price", .note = "under 30"});
    notes.create({.title = "Descale", .markdown = "Monthly."});

    const auto bundle = transfer.exportAll();
    EXPECT_EQ(bundle.json, prettyJSONText(parseJSON(bundle.json).value())) << "pretty-printed with sorted keys";
    const auto document = parseJSON(bundle.json).value();
    EXPECT_EQ(document["bookmarks"][0],
              JSON({{"title", "Kettle"}, {"url", "https://kettle.example/"}, {"tags", "home,kitchen"}}));
    EXPECT_THAT(document["chats"], SizeIs(28)) << "the 28 public ones of 35";
    EXPECT_EQ(document["research"][0], JSON({{"query", "kettles"}, {"report", ""}}));
    EXPECT_EQ(document["watches"][0], JSON({{"url", "https://kettle.example/price"}, {"note", "under 30"}}));
    EXPECT_EQ(bundle.notesMarkdown, "# Descale\n\nMonthly.");
}

TEST_F(ImportExport, ImportsTheBookmarksOfADocumentOfTheSameShape) {
    bookmarks.add(URL("https://kettle.example/"), "Kettle");
    bookmarks.add(URL("https://tea.example/"), "Tea");
    const auto own = transfer.exportAll().json;
    const auto suffix = ". Notes and chats stay local unless you paste them separately.";
    EXPECT_EQ(transfer.importJSON(own), std::string("Imported 2 bookmarks") + suffix);
    EXPECT_THAT(bookmarks.bookmarks(), SizeIs(2));

    EXPECT_EQ(transfer.importJSON(
                  R"j({"bookmarks":[{"url":"https://new.example/a"},{"url":"javascript:x()"},{"title":"none"}]})j"),
              std::string("Imported 1 bookmark") + suffix);
    ASSERT_THAT(bookmarks.bookmarks("new"), SizeIs(1));
    EXPECT_EQ(bookmarks.bookmarks("new").front().title, "new.example");
    EXPECT_EQ(
        transfer.importJSON(R"({"bookmarks":[{"url":"https://other.example/"},{"url":"https://x.example/","n":1}]})"),
        std::string("Imported 0 bookmarks") + suffix);
    EXPECT_THAT(bookmarks.bookmarks(), SizeIs(3));

    const std::pair<std::string_view, std::string_view> refusals[] = {
        {"no JSON here", "The file isn’t valid JSON, so nothing was imported."},
        {"[]", "The file is JSON but not a JSON object, so nothing was imported."},
    };
    for (const auto& [file, sentence] : refusals) {
        try {
            transfer.importJSON(file);
            ADD_FAILURE() << file;
        } catch (const std::exception& error) {
            EXPECT_EQ(error.what(), sentence) << file;
        }
    }
    EXPECT_THAT(bookmarks.bookmarks(), SizeIs(3));
}

TEST(ImportExportOnDisk, AnImportThatTheStoreRefusesPartWaySaysThatNothingWasImported) {
    const TemporaryDirectory folder;
    UserDefaults defaults;
    SettingsStore settings{defaults};
    RecordStore store(folder.path() / "store");
    BookmarkStore bookmarks{store};
    NoteStore notes{store};
    ConversationStore conversations{store, settings};
    ResearchEngine research{store};
    ImportExportService transfer{store, notes, bookmarks, conversations, research};
    const RefusedChanges refused(folder.path() / "store", "Bookmark", "INSERT", "NEW.urlString LIKE '%second%'");
    try {
        transfer.importJSON(R"({"bookmarks":[{"url":"https://first.example/"},{"url":"https://second.example/"}]})");
        ADD_FAILURE() << "the import succeeded";
    } catch (const HarnwickError& error) {
        EXPECT_THAT(error.what(), EndsWith(". Nothing was imported."));
    }
    EXPECT_THAT(bookmarks.bookmarks(), IsEmpty());
}

} // namespace
} // namespace Harnwick
