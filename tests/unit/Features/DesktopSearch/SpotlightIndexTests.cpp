#include "Core/Persistence/BookmarkStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/DesktopSearch/SpotlightIndexService.h"
#include "Platform/Storage/Files.h"
#include "support/TestSupport.h"

#include <sys/stat.h>

namespace Harnwick {
namespace {

using testing::IsEmpty;

TEST(SpotlightIndexWriter, MatchesWhenEveryTermIsInTheTitleWhateverItsCaseAndAccents) {
    const std::vector<SpotlightEntry> entries = {
        {"a", "Crème brûlée at the Café"}, {"b", "Copper kettle"}, {"c", std::nullopt}, {"d", ""}};
    const std::vector<std::tuple<std::vector<std::string>, std::vector<std::string>>> cases = {
        {{"creme"}, {"a"}}, {{"CAFÉ", "brulee"}, {"a"}}, {{"kettle", "cafe"}, {}}, {{" kettle "}, {"b"}}, {{}, {}},
        {{"", "  "}, {}},   {{"e"}, {"a", "b"}},
    };
    for (const auto& [terms, ids] : cases)
        EXPECT_EQ(SpotlightIndexWriter::matching(entries, terms), ids) << testing::PrintToString(terms);
}

TEST(SpotlightIndexService, EachReindexReplacesTheFileWithTheBookmarksOfNowNewestFirst) {
    const TemporaryDirectory folder;
    RecordStore store;
    BookmarkStore bookmarks(store);
    const auto file = folder.path() / "DesktopSearch.json";
    // Left by an earlier version with history in it: the reindex removes it with the rest.
    Files::write(file, R"({"bookmarks":[{"id":"bookmark.OLD","title":"Gone"}],"history":[{"id":"h","title":"x"}]})");
    SpotlightIndexService spotlight(bookmarks, file);

    EXPECT_EQ(wait(spotlight.reindexBookmarks()), 0U);
    EXPECT_THAT(SpotlightIndexWriter::read(file), IsEmpty());
    EXPECT_EQ(Files::read(file), R"({"bookmarks":[]})");

    const auto first = bookmarks.add(URL("https://one.example/"), "One");
    const auto second = bookmarks.add(URL("https://two.example/"), "");
    EXPECT_EQ(wait(spotlight.reindexBookmarks()), 2U);
    EXPECT_EQ(wait(spotlight.reindexBookmarks()), 2U);
    // In the store's order, newest first, each once.
    std::vector<std::string> writtenIDs;
    for (const auto& entry : SpotlightIndexWriter::read(file))
        writtenIDs.push_back(entry.id);
    EXPECT_EQ(writtenIDs, spotlight.eligibleBookmarkIDs());
    EXPECT_THAT(SpotlightIndexWriter::read(file),
                testing::UnorderedElementsAre(SpotlightEntry{SpotlightIndexService::itemID(first), "One"},
                                              SpotlightEntry{SpotlightIndexService::itemID(second), ""}));
    EXPECT_EQ(spotlight.lastIndexed().size(), 2U);
    EXPECT_EQ(Files::read(file).find("example"), std::string::npos) << "no address is published";
    struct stat status{};
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600U);
}

TEST(SpotlightIndexService, AFileThatCannotBeWrittenIsTheReindexsFailure) {
    const TemporaryDirectory folder;
    RecordStore store;
    BookmarkStore bookmarks(store);
    bookmarks.add(URL("https://one.example/"), "One");
    SpotlightIndexService spotlight(bookmarks, folder.path() / "missing" / "DesktopSearch.json");
    try {
        wait(spotlight.reindexBookmarks());
        ADD_FAILURE() << "no failure";
    } catch (const HarnwickError& error) {
        EXPECT_EQ(std::string(error.what()), "The desktop search index couldn’t be saved: No such file or directory.");
    }
}

} // namespace
} // namespace Harnwick
