#include "Core/Persistence/BookmarkStore.h"
#include "Platform/Observation/Effect.h"
#include "support/TestSupport.h"
#include "unit/Core/Persistence/StoreFailures.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

std::vector<std::string> urlsOf(const std::vector<Bookmark>& bookmarks) {
    return mapped(bookmarks, &Bookmark::urlString);
}

std::vector<std::string> namesOf(const std::vector<BookmarkFolder>& folders) {
    return mapped(folders, &BookmarkFolder::name);
}

TEST(BookmarkStore, AddsEachExactAddressOnce) {
    RecordStore store;
    BookmarkStore bookmarks(store);
    const URL page("https://example.org/a");
    const auto first = bookmarks.add(page, "First");
    EXPECT_THAT(first.tags, ElementsAre("example.org"));
    EXPECT_EQ(bookmarks.revision(), 1);

    const auto again = bookmarks.add(page, "Second", std::nullopt, {"other"});
    EXPECT_EQ(again.rowID, first.rowID);
    EXPECT_EQ(again.title, "First");
    EXPECT_EQ(bookmarks.revision(), 1);

    // Addresses are kept as given: a trailing "/" makes another bookmark.
    bookmarks.add(URL("https://example.org/a/"), "Slash", std::nullopt, {" spaced ", ""});
    EXPECT_THAT(urlsOf(bookmarks.bookmarks()), ElementsAre("https://example.org/a/", "https://example.org/a"));
    EXPECT_THAT(bookmarks.bookmarks().front().tags, ElementsAre(" spaced ", ""));
    bookmarks.setTags({" spaced ", "", "\tnews\n"}, bookmarks.bookmarks().front());
    EXPECT_THAT(bookmarks.bookmarks().front().tags, ElementsAre("spaced", "news"));
    EXPECT_EQ(bookmarks.revision(), 2);

    EXPECT_TRUE(bookmarks.isBookmarked(page));
    EXPECT_FALSE(bookmarks.isBookmarked(URL("https://example.org/")));
    bookmarks.remove(URL("https://example.org/never"));
    EXPECT_EQ(bookmarks.revision(), 3);
    bookmarks.remove(page);
    EXPECT_FALSE(bookmarks.isBookmarked(page));
    EXPECT_EQ(bookmarks.add(URL("about:blank"), "").tags, std::vector<std::string>{});
}

TEST(BookmarkStore, FindsByTitleAddressOrTagIgnoringCaseAndAccents) {
    RecordStore store;
    BookmarkStore bookmarks(store);
    bookmarks.add(URL("https://one.example/"), "Café Müller");
    bookmarks.add(URL("https://two.example/100%_off"), "Sale");
    bookmarks.add(URL("https://three.example/"), "Plain", std::nullopt, {"Reading List"});

    EXPECT_THAT(urlsOf(bookmarks.bookmarks("cafe MULLER")), ElementsAre("https://one.example/"));
    EXPECT_THAT(urlsOf(bookmarks.bookmarks("%_")), ElementsAre("https://two.example/100%_off"));
    EXPECT_THAT(urlsOf(bookmarks.bookmarks("reading")), ElementsAre("https://three.example/"));
    EXPECT_THAT(bookmarks.bookmarks(".example"), SizeIs(3));
    EXPECT_THAT(bookmarks.bookmarks("x_"), IsEmpty());
    EXPECT_THAT(urlsOf(bookmarks.bookmarks()).front(), "https://three.example/");
}

TEST(BookmarkStore, ASearchPreparedInStepsFindsWhatTheStoreHolds) {
    RecordStore store;
    BookmarkStore bookmarks(store);
    for (int number = 0; number < 10; ++number)
        bookmarks.add(URL(fmt::format("https://site{}.example/", number)), fmt::format("Recipe {}", number));
    EXPECT_FALSE(bookmarks.prepareSearch(4));
    // Changes to rows read already, and to rows not read yet, between the steps.
    bookmarks.setTags({"soup"}, bookmarks.bookmarks().back());
    bookmarks.remove(bookmarks.bookmarks().front());
    bookmarks.add(URL("https://late.example/"), "Recipe late");
    EXPECT_FALSE(bookmarks.prepareSearch(4));
    bookmarks.setTags({"soup"}, bookmarks.bookmarks("site8").at(0));
    EXPECT_THAT(urlsOf(bookmarks.bookmarks("soup")), ElementsAre("https://site8.example/", "https://site0.example/"));
    EXPECT_THAT(bookmarks.bookmarks("recipe"), SizeIs(10));
    EXPECT_THAT(bookmarks.bookmarks("site9"), IsEmpty());
    EXPECT_TRUE(bookmarks.prepareSearch(4));

    // Built whole in steps, then searched.
    RecordStore again;
    BookmarkStore more(again);
    for (int number = 0; number < 9; ++number)
        more.add(URL(fmt::format("https://site{}.example/", number)), "Recipe");
    while (!more.prepareSearch(2)) {
    }
    more.add(URL("https://late.example/"), "Recipe");
    EXPECT_THAT(more.bookmarks("recipe"), SizeIs(10));
    EXPECT_THAT(urlsOf(more.bookmarks("recipe", 1)), ElementsAre("https://late.example/"));
}

TEST(BookmarkStore, APartlyPreparedSearchGivesTheNewestMatchesOfAll) {
    // Out of date order, as imports bring them, with dates shared: "Recipe" on every other row.
    RecordStore store;
    BookmarkStore bookmarks(store);
    const auto now = Date::now();
    const int ages[] = {5, 1, 9, 1, 3, 7, 0, 4, 9, 2, 6, 8, 1, 5, 0, 3};
    for (int number = 0; number < 16; ++number)
        store.table<Bookmark>().insert({.urlString = fmt::format("https://site{}.example/", number),
                                        .title = number % 2 == 0 ? "Recipe" : "Note",
                                        .createdAt = now - std::chrono::hours(ages[number])});
    RecordStore whole;
    BookmarkStore reference(whole);
    for (const auto& bookmark : store.table<Bookmark>().all())
        whole.table<Bookmark>().insert(bookmark);

    for (int steps = 0; steps < 6; ++steps) {
        for (std::size_t limit = 1; limit <= 9; ++limit) {
            RecordStore copy;
            BookmarkStore partial(copy);
            for (const auto& bookmark : store.table<Bookmark>().all())
                copy.table<Bookmark>().insert(bookmark);
            for (int step = 0; step < steps; ++step)
                partial.prepareSearch(3);
            EXPECT_EQ(urlsOf(partial.bookmarks("recipe", limit)), urlsOf(reference.bookmarks("recipe", limit)))
                << steps << " steps, " << limit;
        }
    }
}

TEST(BookmarkStore, KeepsOneRootFolderAndClearsToIt) {
    RecordStore store;
    BookmarkStore bookmarks(store);
    const BookmarkStore otherWindow(store);
    EXPECT_THAT(namesOf(bookmarks.folders()), ElementsAre("Favorites"));

    bookmarks.add(URL("https://example.org/"), "", bookmarks.addFolder(" Work "));
    EXPECT_THAT(namesOf(bookmarks.folders()), ElementsAre("Favorites", " Work "));
    bookmarks.clearAll();
    EXPECT_THAT(namesOf(bookmarks.folders()), ElementsAre("Favorites"));
    EXPECT_THAT(bookmarks.bookmarks(), IsEmpty());
}

TEST(BookmarkStore, ImportsOuterFoldersAndSkipsDuplicates) {
    RecordStore store;
    BookmarkStore bookmarks(store);
    bookmarks.add(URL("https://known.example/"), "Known");
    store.table<BookmarkFolder>().insert({.name = "Old", .sortOrder = 3});

    const std::string longName(200, 'n');
    const auto result = bookmarks.importBookmarks({
        {URL("https://a.example/"), "A", {" News ", "Deeper"}, Date::fromUnixTime(1000)},
        {URL("https://known.example/"), "Known again", {}},
        {URL("https://b.example/"), "B", {"News"}},
        {URL("https://a.example/"), "A again", {}},
        {URL("https://c.example/"), "C", {" \n "}},
        {URL("https://d.example/"), "D", {longName}},
        {URL("https://e.example/"), "E", {"Old"}},
    });
    EXPECT_EQ(result.duplicates, 2);
    EXPECT_THAT(urlsOf(result.created), ElementsAre("https://a.example/", "https://b.example/", "https://c.example/",
                                                    "https://d.example/", "https://e.example/"));
    EXPECT_EQ(result.created[0].createdAt, Date::fromUnixTime(1000));
    EXPECT_THAT(result.created[0].tags, ElementsAre("a.example"));
    EXPECT_THAT(namesOf(result.createdFolders), ElementsAre("News", longName.substr(0, 120)));
    EXPECT_EQ(result.createdFolders[0].sortOrder, 4);
    EXPECT_EQ(result.createdFolders[1].sortOrder, 5);
    EXPECT_EQ(result.created[1].folder, result.createdFolders[0].rowID);
    EXPECT_EQ(result.created[2].folder, std::nullopt);
    EXPECT_NE(result.created[4].folder, std::nullopt);

    // A folder that has since been given a bookmark of the user's stays.
    bookmarks.add(URL("https://mine.example/"), "Mine", result.createdFolders[0]);
    bookmarks.undoImport(result);
    EXPECT_THAT(urlsOf(bookmarks.bookmarks()), ElementsAre("https://mine.example/", "https://known.example/"));
    EXPECT_THAT(namesOf(bookmarks.folders()), ElementsAre("Favorites", "Old", "News"));
}

TEST(BookmarkStore, AChangeThatFailsLeavesNothingBehind) {
    const TemporaryDirectory folder;
    const auto file = folder.path() / "store";
    RecordStore store(file);
    BookmarkStore bookmarks(store);
    bookmarks.add(URL("https://kept.example/"), "Kept");
    {
        const RefusedChanges refused(file, "Bookmark", "INSERT", "NEW.urlString = 'https://c.example/'");
        EXPECT_THROW(bookmarks.importBookmarks({{URL("https://a.example/"), "A", {"New folder"}},
                                                {URL("https://b.example/"), "B", {}},
                                                {URL("https://c.example/"), "C", {}}}),
                     DatabaseError);
        EXPECT_THROW(bookmarks.add(URL("https://c.example/"), "C"), DatabaseError);
    }
    {
        const RefusedChanges refused(file, "Bookmark", "DELETE");
        EXPECT_THROW(bookmarks.clearAll(), DatabaseError);
        EXPECT_THROW(bookmarks.remove(URL("https://kept.example/")), DatabaseError);
    }
    EXPECT_EQ(bookmarks.revision(), 1);
    // The next change that works must not carry any of that along.
    bookmarks.addFolder("Later");
    RecordStore reopened(file);
    const BookmarkStore later(reopened);
    EXPECT_THAT(urlsOf(later.bookmarks()), ElementsAre("https://kept.example/"));
    EXPECT_THAT(namesOf(later.folders()), ElementsAre("Favorites", "Later"));
}

TEST(BookmarkStore, WindowsSeeEachOthersChangesAndNeverUndoThem) {
    RecordStore store;
    BookmarkStore first(store);
    BookmarkStore second(store);
    const URL page("https://example.org/");
    int redraws = 0;
    const auto star = effect([&] {
        second.isBookmarked(page);
        ++redraws;
    });

    const auto stale = first.add(page, "Page");
    flushEffects();
    EXPECT_EQ(redraws, 2);
    EXPECT_TRUE(second.isBookmarked(page));

    // Each works on what is stored, not on the copy it was given.
    second.setTags({"mine"}, second.bookmarks().front());
    first.move(stale, first.folders().front());
    const auto stored = second.bookmarks().front();
    EXPECT_THAT(stored.tags, ElementsAre("mine"));
    EXPECT_EQ(stored.folder, first.folders().front().rowID);
    second.remove(stored);
    first.setTags({"late"}, stale);
    EXPECT_THAT(first.bookmarks(), IsEmpty());
}

TEST(BookmarkStore, FindsWhatAnotherProcessChanged) {
    const TemporaryDirectory folder;
    RecordStore ours(folder.path() / "store");
    RecordStore theirs(folder.path() / "store");
    BookmarkStore bookmarks(ours);
    BookmarkStore other(theirs);
    bookmarks.add(URL("https://first.example/"), "Recipes");
    EXPECT_THAT(urlsOf(bookmarks.bookmarks("recipes")), ElementsAre("https://first.example/"));

    other.add(URL("https://second.example/"), "More recipes");
    other.remove(URL("https://first.example/"));
    EXPECT_THAT(urlsOf(bookmarks.bookmarks("recipes")), ElementsAre("https://second.example/"));
    EXPECT_TRUE(bookmarks.isBookmarked(URL("https://second.example/")));
}

} // namespace
} // namespace Harnwick
