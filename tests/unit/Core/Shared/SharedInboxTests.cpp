#include "Core/Shared/SharedInboxFileStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Platform/Base/Containers.h"
#include "Platform/Storage/Files.h"
#include "support/TestSupport.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class SharedInbox : public testing::Test {
protected:
    ~SharedInbox() override { Files::remove(SharedInboxFileStore::directory()); }

    static SharedInboxRecord record(double createdAt, std::string title = "Title") {
        return {.urlString = "https://example.org/a/b?c=d",
                .title = std::move(title),
                .destination = "note",
                .createdAt = Date::fromReferenceTime(createdAt)};
    }

    static std::vector<std::string> titles() {
        return mapped(SharedInboxFileStore::pending(), &SharedInboxRecord::title);
    }

    static void put(std::string_view name, std::string_view content) {
        Files::createDirectory(SharedInboxFileStore::directory());
        Files::write(SharedInboxFileStore::directory() / name, content);
    }
};

TEST_F(SharedInbox, WritesOneFileForEachRecord) {
    EXPECT_THAT(SharedInboxFileStore::pending(), IsEmpty());
    EXPECT_FALSE(Files::exists(SharedInboxFileStore::directory()));

    auto shared = record(1.5, "A/B");
    const auto file = SharedInboxFileStore::write(shared);
    EXPECT_EQ(file.filename(), shared.id.string() + ".json");
    EXPECT_TRUE(std::ranges::none_of(shared.id.string(), [](unsigned char c) { return std::islower(c); }));
    const auto content = Files::read(file);
    EXPECT_THAT(content, HasSubstr(R"("urlString":"https:\/\/example.org\/a\/b?c=d")"));
    EXPECT_THAT(content, HasSubstr(R"("createdAt":1.5)"));
    EXPECT_THAT(content, HasSubstr(fmt::format(R"("id":"{}")", shared.id.string())));
    EXPECT_EQ(fs::status(file.parent_path()).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    shared.title = "Again";
    SharedInboxFileStore::write(shared);
    EXPECT_EQ(SharedInboxFileStore::pending(), std::vector{shared});
    SharedInboxFileStore::remove(UUID::generate());
    SharedInboxFileStore::remove(shared.id);
    EXPECT_THAT(SharedInboxFileStore::pending(), IsEmpty());
}

TEST_F(SharedInbox, RefusesWhatIsNotAWebPage) {
    for (const auto* address :
         {"mailto:someone@example.org", "/relative/page", "", "https://user:pw@example.org/", "file:///etc/passwd"}) {
        auto shared = record(1);
        shared.urlString = address;
        EXPECT_THROW(SharedInboxFileStore::write(shared), HarnwickError) << address;
    }
    EXPECT_FALSE(Files::exists(SharedInboxFileStore::directory()));
}

TEST_F(SharedInbox, ListsTheOldestFirst) {
    for (const auto time : {3, 1, 2})
        SharedInboxFileStore::write(record(time, std::to_string(time)));
    EXPECT_THAT(titles(), ElementsAre("1", "2", "3"));
}

// One file that cannot be read must not hold up every later share, nor be imported again at each start.
TEST_F(SharedInbox, PassesOverFilesThatAreNotRecordsAndLeavesThemAlone) {
    const auto good = SharedInboxFileStore::write(record(1, "Good"));
    const auto wellFormed = [](const UUID& id, std::string_view createdAt, std::string_view extra = "") {
        return fmt::format(R"({{"id":"{}","urlString":"https://example.org/","title":"T","destination":"ask",)"
                           R"("createdAt":{}{}}})",
                           id.string(), createdAt, extra);
    };
    const auto extra = UUID::generate();
    put(extra.string() + ".json", wellFormed(extra, "2", R"(,"unknown":[1])"));
    const auto asText = UUID::generate();
    put(asText.string() + ".json", wellFormed(asText, "\"2001-01-01\""));
    put(UUID::generate().string() + ".json", wellFormed(UUID::generate(), "3"));
    put("cut.json", "{\"id\":");
    put("upper.JSON", wellFormed(UUID::generate(), "4"));
    put("note.txt", "text");

    EXPECT_THAT(titles(), ElementsAre("Good", "T"));
    // Six besides the good one, and the backup programs' tag.
    EXPECT_EQ(Files::list(SharedInboxFileStore::directory()).size(), 8);
    EXPECT_TRUE(Files::exists(good));
}

} // namespace
} // namespace Harnwick
