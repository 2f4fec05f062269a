#include "Core/Persistence/RecordStore.h"
#include "support/TestSupport.h"

#include <fstream>
#include <sstream>

namespace Harnwick {
namespace {

std::string contentsOf(const std::filesystem::path& folder) {
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        all += (std::ostringstream() << file.rdbuf()).str();
    }
    return all;
}

TEST(RecordStore, ErasingAllLeavesNoTextInAnyOfItsFiles) {
    TemporaryDirectory folder;
    RecordStore store(folder.path() / "Test.store");
    store.table<HistoryItem>().insert({.urlString = "https://heron-diary.example/", .title = "Heron diary"});
    const auto conversation = store.table<AIConversation>().insert({.title = "About the reed warbler"});
    store.table<AIMessage>().insert(
        {.content = "Where does the reed warbler nest", .conversation = conversation.rowID});
    store.table<Note>().insert({.title = "Bittern", .markdown = "Booming at dusk"});
    ASSERT_NE(contentsOf(folder.path()).find("heron-diary"), std::string::npos);

    store.eraseAll();
    EXPECT_TRUE(store.table<HistoryItem>().isEmpty());
    EXPECT_TRUE(store.table<AIMessage>().isEmpty());
    const auto files = contentsOf(folder.path());
    for (const auto* text : {"heron-diary", "Heron diary", "reed warbler", "Bittern", "Booming"})
        EXPECT_EQ(files.find(text), std::string::npos) << text;

    store.table<Note>().insert({.title = "Kept after"});
    EXPECT_EQ(store.table<Note>().count(), 1U);
}

} // namespace
} // namespace Harnwick
