#include "Platform/Storage/Files.h"
#include "Platform/Storage/UserDefaults.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

TEST(Files, AreWrittenPrivatelyAndLeaveNothingOnFailure) {
    const TemporaryDirectory folder;
    Files::createDirectory(folder.path() / "a/b");
    Files::write(folder.path() / "a/b/file", "text");
    EXPECT_EQ(fs::status(folder.path() / "a").permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(folder.path() / "a/b/file").permissions(), fs::perms::owner_read | fs::perms::owner_write);

    EXPECT_THROW(Files::write(folder.path() / "a/b", "over a folder"), FileError);
    EXPECT_THAT(Files::list(folder.path() / "a"), ElementsAre(folder.path() / "a/b"));
}

TEST(Files, LinksLeadNowhereElse) {
    const TemporaryDirectory ours;
    const TemporaryDirectory theirs;
    fs::permissions(theirs.path(), fs::perms::all);
    fs::create_directory_symlink(theirs.path(), ours.path() / "link");

    Files::protect(ours.path());
    EXPECT_EQ(fs::status(theirs.path()).permissions(), fs::perms::all);
    EXPECT_TRUE(Files::isWithin(ours.path() / "new/file", ours.path()));
    EXPECT_FALSE(Files::isWithin(ours.path() / "link/file", ours.path()));
    EXPECT_FALSE(Files::isWithin(ours.path().string() + "-other", ours.path()));
}

TEST(Files, MapWhatTheyReadAndKeepItThroughAReplacement) {
    const TemporaryDirectory folder;
    const auto file = folder.path() / "file";
    Files::write(file, "first");
    auto mapping = Files::tryMap(file);
    ASSERT_TRUE(mapping);
    Files::write(file, "second, longer");
    EXPECT_EQ(mapping->bytes(), "first");
    mapping = *Files::tryMap(file);
    EXPECT_EQ(mapping->bytes(), "second, longer");

    Files::write(folder.path() / "empty", "");
    EXPECT_EQ(Files::tryMap(folder.path() / "empty")->bytes(), "");
    EXPECT_FALSE(Files::tryMap(folder.path() / "missing"));
    EXPECT_FALSE(Files::tryMap(folder.path()));
}

TEST(UserDefaults, TellAbsentFromFalseAndFromAnotherType) {
    const TemporaryDirectory folder;
    const auto file = folder.path() / "new/defaults.json";
    {
        UserDefaults defaults(file);
        defaults.set("a", false);
        defaults.set("a.b", "text");
        defaults.set("gone", 1);
        defaults.remove("gone");
    }
    const UserDefaults defaults(file);
    EXPECT_EQ(defaults.get<bool>("a"), false);
    EXPECT_EQ(defaults.get<bool>("a.b"), std::nullopt);
    EXPECT_THAT(defaults.keys(), ElementsAre("a", "a.b"));
}

TEST(UserDefaults, KeepADamagedFileAndAnUnsavedChange) {
    const TemporaryDirectory folder;
    const auto file = folder.path() / "defaults.json";
    Files::write(file, "[\"not an object\"]");
    EXPECT_EQ(UserDefaults(file).keys(), std::vector<std::string>{});
    Files::write(file, "{ cut");
    UserDefaults defaults(file);
    EXPECT_EQ(Files::read(folder.path() / "defaults.json.damaged"), "[\"not an object\"]");
    EXPECT_EQ(Files::read(folder.path() / "defaults.json.damaged-2"), "{ cut");

    Files::createDirectory(file);
    EXPECT_FALSE(defaults.set("first", 1));
    Files::remove(file);
    EXPECT_TRUE(defaults.set("second", 2));
    EXPECT_EQ(UserDefaults(file).get<int>("first"), 1);
}

TEST(UserDefaults, RefuseAChangeOfTheUsersWholeAndKeepWhatTheFileHolds) {
    const TemporaryDirectory folder;
    const auto file = folder.path() / "defaults.json";
    UserDefaults defaults(file);
    ASSERT_TRUE(defaults.change("theme", "light"));
    int refusals = 0;
    const auto heard = defaults.refusedChange.connect([&] { ++refusals; });

    // A folder where the file should be: no write can replace it.
    Files::remove(file);
    Files::createDirectory(file);
    EXPECT_FALSE(defaults.change("theme", "dark"));
    EXPECT_FALSE(defaults.change("pins", JSON::array({"A"})));
    EXPECT_FALSE(defaults.changeAll([&] {
        defaults.change("theme", "dark");
        defaults.change("accent", "grape");
    }));
    EXPECT_TRUE(defaults.change("theme", "light")) << "no change, nothing to refuse";
    EXPECT_EQ(refusals, 3);
    EXPECT_EQ(defaults.get<std::string>("theme"), "light");
    EXPECT_THAT(defaults.keys(), ElementsAre("theme"));
    // The program's own value holds until a later write can take it; the user's refused ones do not come back.
    EXPECT_FALSE(defaults.set("lastRun", 7));
    EXPECT_EQ(defaults.get<int>("lastRun"), 7);

    Files::remove(file);
    EXPECT_TRUE(defaults.change("accent", "teal"));
    const UserDefaults reread(file);
    EXPECT_THAT(reread.keys(), ElementsAre("accent", "lastRun", "theme"));
    EXPECT_EQ(reread.get<std::string>("theme"), "light");
    EXPECT_EQ(refusals, 3);
}

} // namespace
} // namespace Harnwick
