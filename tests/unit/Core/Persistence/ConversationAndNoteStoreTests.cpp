#include "Core/Persistence/ConversationStore.h"
#include "Core/Persistence/NoteStore.h"
#include "Core/Settings/SettingsStore.h"
#include "Platform/Storage/UserDefaults.h"
#include "support/TestSupport.h"
#include "unit/Core/Persistence/StoreFailures.h"

namespace Harnwick {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Optional;
using testing::SizeIs;

class Conversations : public testing::Test {
protected:
    Conversations() { settings.saveAIChats.set(true); }

    ConversationStore::Message message(std::string content, ChatTurn::Role role = ChatTurn::Role::user) {
        return {.role = role, .content = std::move(content)};
    }

    UserDefaults defaults;
    SettingsStore settings{defaults};
    TemporaryDirectory folder;
    std::filesystem::path file = folder.path() / "store";
    RecordStore store{file};
    ConversationStore conversations{store, settings};
};

TEST_F(Conversations, AreTitledWithTheSiteTheyBeganOn) {
    struct Case {
        std::optional<URL> url;
        std::string title;
        std::optional<std::string> related;
    };
    const std::vector<Case> cases = {
        {URL("https://Docs.Example.com:8080/a/b?q=1#x"), "docs.example.com", "https://docs.example.com:8080/"},
        {URL("file:///home/user/page.html"), "Chat", std::nullopt},
        {URL("https://user@example.com/"), "Chat", std::nullopt},
        {std::nullopt, "Given", std::nullopt},
    };
    for (const auto& [url, title, related] : cases) {
        const auto conversation = conversations.create("Given", url, false);
        ASSERT_TRUE(conversation);
        EXPECT_EQ(conversation->title, title);
        EXPECT_EQ(conversation->relatedURLString, related);
    }
    EXPECT_EQ(conversations.create("", std::nullopt, false)->title, "");
    EXPECT_THAT(conversations.recent(), SizeIs(5));
}

TEST_F(Conversations, SaveNothingPrivateOrWhileSwitchedOff) {
    EXPECT_EQ(conversations.create("Chat", std::nullopt, true), std::nullopt);
    const auto conversation = conversations.create("Chat", std::nullopt, false);
    auto privateMessage = message("secret");
    privateMessage.isPrivate = true;
    conversations.append(conversation, privateMessage);
    settings.saveAIChats.set(false);
    EXPECT_EQ(conversations.create("Chat", std::nullopt, false), std::nullopt);
    conversations.append(conversation, message("while off"));
    EXPECT_THAT(conversations.messages(*conversation), IsEmpty());
    EXPECT_EQ(conversations.recent().front().updatedAt, conversation->updatedAt);

    // Switched on again, saving resumes into the chat that the caller holds.
    settings.saveAIChats.set(true);
    conversations.append(conversation, message("again"));
    EXPECT_THAT(conversations.turns(*conversation), ElementsAre(ChatTurn{ChatTurn::Role::user, "again"}));
    conversations.append(std::nullopt, message("nowhere"));
}

TEST_F(Conversations, KeepTurnsInTheOrderTheyWereSaid) {
    const auto conversation = conversations.create("Chat", std::nullopt, false);
    conversations.append(conversation, message("Question"));
    auto answer = message("Answer", ChatTurn::Role::assistant);
    answer.location = InferenceLocation::linkedMac;
    answer.modelName = "Small";
    const auto tab = UUID::generate();
    answer.sources = {{.id = "1", .title = "Source", .url = URL("https://example.org/"), .excerpt = "text"},
                      {.id = "2", .title = "Tab", .tabID = tab, .excerpt = "", .isPrivate = false}};
    conversations.append(conversation, answer);
    // Saved in the same instant, messages keep the order in which they came.
    store.table<AIMessage>().insert(
        {.role = "User", .content = "Tied", .createdAt = Date::fromUnixTime(5), .conversation = conversation->rowID});
    store.table<AIMessage>().insert(
        {.role = "user", .content = "Tie", .createdAt = Date::fromUnixTime(5), .conversation = conversation->rowID});

    EXPECT_THAT(conversations.turns(*conversation),
                ElementsAre(ChatTurn{ChatTurn::Role::assistant, "Tied"}, ChatTurn{ChatTurn::Role::user, "Tie"},
                            ChatTurn{ChatTurn::Role::user, "Question"}, ChatTurn{ChatTurn::Role::assistant, "Answer"}));
    const auto messages = conversations.messages(*conversation);
    EXPECT_EQ(messages[2].sourceJSON, "[]");
    EXPECT_EQ(messages[3].inferenceLocation, "linkedMac");
    EXPECT_EQ(messages[3].modelName, "Small");
    EXPECT_EQ(AnswerSource::decode(messages[3].sourceJSON.value()), answer.sources);
    // Absent fields are left out rather than null, and identifiers are in capitals.
    EXPECT_EQ(messages[3].sourceJSON,
              fmt::format(R"([{{"excerpt":"text","id":"1","title":"Source","url":"https://example.org/"}},)"
                          R"({{"excerpt":"","id":"2","isPrivate":false,"tabID":"{}","title":"Tab"}}])",
                          tab.string()));
    EXPECT_GT(conversations.recent().front().updatedAt, conversation->updatedAt);
}

TEST_F(Conversations, GoWithTheirMessages) {
    const auto first = conversations.create("First", std::nullopt, false);
    const auto second = conversations.create("Second", std::nullopt, false);
    conversations.append(first, message("a"));
    conversations.append(second, message("b"));
    conversations.remove(*first);
    EXPECT_THAT(store.table<AIMessage>().all(), SizeIs(1));
    conversations.clearAll();
    EXPECT_TRUE(store.table<AIMessage>().isEmpty());
    EXPECT_TRUE(store.table<AIConversation>().isEmpty());
}

// What could not be saved is not shown as saved, and holds up nothing else.
TEST_F(Conversations, ThatCannotBeSavedAreNotReturned) {
    const auto conversation = conversations.create("Chat", std::nullopt, false);
    {
        const RefusedChanges refused(file, "AIConversation", "INSERT");
        EXPECT_EQ(conversations.create("Chat", std::nullopt, false), std::nullopt);
    }
    {
        const RefusedChanges refused(file, "AIMessage", "INSERT");
        EXPECT_NO_THROW(conversations.append(conversation, message("lost")));
    }
    EXPECT_EQ(conversations.recent(), std::vector{*conversation});
    conversations.append(conversation, message("saved"));
    EXPECT_THAT(conversations.turns(*conversation), ElementsAre(ChatTurn{ChatTurn::Role::user, "saved"}));
}

TEST(NoteStore, ExportsNotesAsOneDocument) {
    RecordStore store;
    NoteStore notes(store);
    const auto first = notes.create(
        {.title = "A", .markdown = "X\n---\nY", .sourceURL = URL("https://Example.org/Page?q"), .quote = "q"});
    const auto second = notes.create({.title = "", .markdown = "Z", .sourceTitle = "Unused"});
    EXPECT_EQ(first.sourceURLString, "https://Example.org/Page?q");
    EXPECT_EQ(second.sourceURLString, std::nullopt);
    EXPECT_THAT(notes.all(), ElementsAre(second, first));
    EXPECT_EQ(NoteStore::exportMarkdown({first, second}),
              "# A\n\nSource: https://Example.org/Page?q\n\nX\n---\nY\n\n---\n\n# \n\nZ");
    EXPECT_EQ(NoteStore::exportMarkdown({}), "");
    notes.remove(first);
    EXPECT_THAT(notes.all(), ElementsAre(second));
    notes.clearAll();
    EXPECT_THAT(notes.all(), IsEmpty());
}

TEST(NoteStore, GivesBackWhatItStoredEveryTextWhole) {
    // A record's texts are lent to the statement that stores them, and must come back.
    RecordStore store;
    NoteStore notes(store);
    const std::string large(100'000, 'm');
    const auto note = notes.create({.title = "Large", .markdown = large, .quote = ""});
    EXPECT_EQ(note.markdown, large);
    EXPECT_EQ(note.title, "Large");
    EXPECT_EQ(note.quote, "");
    EXPECT_EQ(note.sourceTitle, std::nullopt);
    EXPECT_THAT(notes.all(), ElementsAre(note));
}

} // namespace
} // namespace Harnwick
