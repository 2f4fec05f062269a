#pragma once

#include "Core/Persistence/Records.h"
#include "Features/Assistant/Answering/Answering.h"
#include "Platform/Async/TaskScope.h"

namespace Harnwick {

class ConversationStore;
class MemoryStore;
class NoteStore;
class PageTranslateService;
class SavedPromptService;

/// One assistant panel: its conversation, its composer, and the request that is running. A window has one, and so has
/// the answer panel of each result page.
class AssistantViewModel : Pinned {
public:
    struct Services {
        LocalLLMEngine& llm;
        const SettingsStore& settings;
        ConversationStore& conversations;
        NoteStore& notes;
        MemoryStore& memory;
        SavedPromptService& savedPrompts;
        const OriginalPageRetriever& originalPages;
        RAGEngine& rag;
    };

    struct Message {
        ChatTurn::Role role = ChatTurn::Role::user;
        std::string text;
        /// What the citations in the text lead to.
        std::vector<AnswerSource> sources{};
        /// It is never stored, nor shown to the model again outside private browsing.
        bool isPrivate = false;

        bool operator==(const Message&) const = default;
    };

    explicit AssistantViewModel(Services services) : services_(services) {}

    /// The composer's text.
    Observable<std::string> input;
    Observable<std::vector<Message>> messages;

    // The running request.
    Observable<bool> isWorking;
    Observable<std::string> progressLabel;
    /// Stays empty for an answer that must be checked before it is shown.
    Observable<std::string> streamingText;

    // What came of the last request. An empty text stands for none.
    Observable<std::vector<AnswerSource>> sources;
    Observable<std::string> sourceNotice;
    Observable<std::vector<std::string>> followUps;
    Observable<std::string> errorMessage;
    /// The page action of the running or the last request, none for a plain question. A question typed after it is
    /// asked with the same action, until a request of another kind replaces it.
    Observable<std::optional<PageAIAction>> selectedAction;

    /// Fails rather than let a request leave this device.
    bool requiresOnDevice = false;
    /// For the translate action; without it the model answers that as any other.
    PageTranslateService* translator = nullptr;

    /// Takes the question out of the composer and starts to answer it, in place of any request that is running.
    /// Gathering the pages is part of the request, and stops with it.
    void run(Task<std::vector<SourcePage>> pages, bool isPrivate, std::optional<PageAIAction> action = {});
    void run(std::vector<SourcePage> pages, bool isPrivate, std::optional<PageAIAction> action = {});
    /// The question stays in the list, unanswered.
    void stop();
    /// Refuses a question that leaves the model no room for an answer, before anything else reads all of it: it says
    /// so, asks nothing and keeps the question in the composer, to be shortened. True when it refused.
    bool refusesAsTooLong(const std::string& question);

    // Nothing is saved until one of these two has supplied a conversation. A chat begun here is stored with its first
    // question, so that opening the assistant leaves no empty chat behind.
    void resetSession(std::string title, const std::optional<URL>& url, bool isPrivate);
    void open(const AIConversation&);

    void rememberLastAnswer(bool isPrivate);

    /// Shows a turn that another feature wrote, such as an agent task's goal and answer, and saves it into the open
    /// conversation unless it is private.
    void append(Message);

    /// Adds the text to what the composer holds.
    void insertPrompt(std::string_view text);
    /// Replaces a "/name" in the composer by the saved prompt of that name.
    void expandShortcut();
    /// The names that complete a "/" being typed. Observable.
    std::vector<std::string> shortcutSuggestions() const;

private:
    Task<> perform(AssistantRequest, Task<std::vector<SourcePage>> pages);
    Task<> remember(std::string answer, bool isPrivate);
    void commit(AssistantAnswer, const AssistantRequest&);
    void clearOutcome();
    void becomeIdle();
    std::vector<ChatTurn> history(bool isPrivate) const;
    std::vector<SavedPrompt> savedPrompts() const;

    /// A chat begun and not yet asked anything.
    struct Draft {
        std::string title;
        std::optional<URL> url;
        bool isPrivate = false;
    };

    Services services_;
    std::optional<AIConversation> conversation_;
    std::optional<Draft> draft_;
    TaskScope saves_;
    TaskScope request_;
};

} // namespace Harnwick
