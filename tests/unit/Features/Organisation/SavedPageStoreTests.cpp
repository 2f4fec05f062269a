#include "Features/Organisation/SavedPageStore.h"
#include "Platform/Text/Text.h"
#include "support/TestSupport.h"
#include "unit/Core/Persistence/StoreFailures.h"

namespace Harnwick {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

class SavedPages : public testing::Test {
protected:
    static PageContent page(std::string address, std::string text) {
        auto content = PageContent::empty(URL(address), "Title of " + address);
        content.readerText = std::move(text);
        return content;
    }

    std::string repeated(std::string_view piece, std::size_t times) {
        std::string text;
        for (std::size_t i = 0; i < times; ++i)
            text += piece;
        return text;
    }

    RecordStore store;
    SavedPageStore pages{store};
    Table<PageSnapshot> snapshots = store.table<PageSnapshot>();
};

TEST_F(SavedPages, CutTheirTextAtTheLimitInCharactersWhileTheSnapshotKeepsAll) {
    // A thumbs-up with a skin tone is one character of eight bytes, and a cut must not split it.
    const std::string wide = "\U0001F44D\U0001F3FD";
    struct Case {
        std::string text;
        bool isCut;
    };
    const std::vector<Case> cases = {
        {repeated("a", 80'000), false},
        {repeated("a", 80'001), true},
        {repeated(wide, 79'999) + "e\u0301", false},
        {repeated(wide, 80'000) + "e\u0301", true},
    };
    for (const auto& [text, isCut] : cases) {
        const auto saved = pages.save(page("https://docs.lumen.example/a", text));
        if (isCut) {
            EXPECT_EQ(Text::count(saved.readerText), 80'013);
            EXPECT_EQ(saved.readerText, std::string(Text::prefix(text, 80'000)) + "\n\n[truncated]");
        } else {
            EXPECT_EQ(saved.readerText, text);
        }
        EXPECT_EQ(pages.all().front().readerText, saved.readerText);
        EXPECT_EQ(snapshots.newestFirst(&PageSnapshot::capturedAt).first()->readerText, text);
        EXPECT_FALSE(saved.htmlSnapshotPath);
    }
}

TEST_F(SavedPages, AreListedNewestFirstWithEverySaveKept) {
    pages.save(page("https://lumen.example/one", "first"));
    pages.save(page("https://lumen.example/one", "second"));
    pages.save(page("https://tarn.example/", ""));
    const auto all = pages.all();
    ASSERT_THAT(all, SizeIs(3));
    EXPECT_EQ(all[0].urlString, "https://tarn.example/");
    EXPECT_EQ(all[1].readerText, "second");
    EXPECT_EQ(all[2].readerText, "first");
    EXPECT_GE(snapshots.first()->capturedAt, all[2].savedAt);
}

TEST_F(SavedPages, TakeTheSnapshotsOfTheirAddressWithTheLastOfThem) {
    const auto first = pages.save(page("https://lumen.example/one", "kept text"));
    const auto second = pages.save(page("https://lumen.example/one", "kept text"));
    pages.save(page("https://tarn.example/", "other text"));

    pages.remove(first);
    EXPECT_EQ(snapshots.where(&PageSnapshot::urlString, "https://lumen.example/one").count(), 2);
    pages.remove(second);
    EXPECT_THAT(snapshots.where(&PageSnapshot::urlString, "https://lumen.example/one").all(), IsEmpty());
    EXPECT_THAT(pages.all(), SizeIs(1));
    EXPECT_EQ(snapshots.count(), 1);
}

TEST(SavedPagesOnDisk, KeepNeitherRecordWhenTheStoreRefusesOneAndSaveOnceItAcceptsAgain) {
    TemporaryDirectory folder;
    RecordStore store(folder.path() / "store");
    SavedPageStore pages(store);
    auto content = PageContent::empty(URL("https://tarn.example/"), "Tarn");
    content.readerText = "Walks";
    {
        const RefusedChanges refused(folder.path() / "store", "PageSnapshot", "INSERT");
        EXPECT_THROW(pages.save(content), DatabaseError);
        EXPECT_THAT(pages.all(), IsEmpty());
    }
    pages.save(content);
    EXPECT_THAT(pages.all(), SizeIs(1));
    EXPECT_EQ(store.table<PageSnapshot>().count(), 1);
}
} // namespace
} // namespace Harnwick
