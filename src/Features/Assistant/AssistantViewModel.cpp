#include "Features/Assistant/AssistantViewModel.h"

#include "Core/Persistence/ConversationStore.h"
#include "Core/Persistence/MemoryStore.h"
#include "Core/Persistence/NoteStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/AI/LocalLLMEngine.h"
#include "Features/Assistant/FollowUps.h"
#include "Features/Assistant/SavedPromptService.h"
#include "Features/Assistant/SlashShortcut.h"
#include "Features/Grounding/AnswerConsistency.h"
#include "Platform/Text/Localization.h"
#include "Platform/Text/Text.h"

namespace Harnwick {

namespace {

using Role = ChatTurn::Role;

constexpr std::size_t memoryKeyLength = 48;
constexpr std::size_t mostShortcutSuggestions = 6;

Task<std::vector<SourcePage>> alreadyGathered(std::vector<SourcePage> pages) {
    co_return pages;
}

/// Another request of the window took the model over.
bool isCancellation(const std::exception& error) {
    const auto* known = dynamic_cast<const HarnwickError*>(&error);
    return known && known->kind() == HarnwickError::Kind::cancelled;
}

} // namespace

void AssistantViewModel::run(Task<std::vector<SourcePage>> pages, bool isPrivate, std::optional<PageAIAction> action) {
    if (refusesAsTooLong(input.get()))
        return;
    stop();
    clearOutcome();
    AssistantRequest request{
        .question = std::string(Text::trim(input.get())),
        .action = action,
        .history = history(isPrivate),
        .isPrivate = isPrivate,
        .requiresOnDevice = requiresOnDevice,
    };
    input.set("");
    selectedAction.set(action);
    if (request.question.empty() && action)
        request.question = titleOf(*action);
    if (request.question.empty())
        request.question = "Help me understand this.";
    else
        append({.role = Role::user, .text = request.question, .isPrivate = isPrivate});

    isWorking.set(true);
    progressLabel.set("Reading evidence…");
    request_.spawn(perform(std::move(request), std::move(pages)));
}

void AssistantViewModel::run(std::vector<SourcePage> pages, bool isPrivate, std::optional<PageAIAction> action) {
    run(alreadyGathered(std::move(pages)), isPrivate, action);
}

bool AssistantViewModel::refusesAsTooLong(const std::string& question) {
    if (leavesRoomForAnswer(services_.llm, services_.settings, question))
        return false;
    if (input.get() != question)
        input.set(question);
    errorMessage.set(tr(tooLongQuestion));
    return true;
}

void AssistantViewModel::stop() {
    request_.cancel();
    becomeIdle();
}

void AssistantViewModel::resetSession(std::string title, const std::optional<URL>& url, bool isPrivate) {
    stop();
    clearOutcome();
    messages.set({});
    conversation_.reset();
    draft_ = Draft{.title = std::move(title), .url = url, .isPrivate = isPrivate};
}

void AssistantViewModel::open(const AIConversation& conversation) {
    stop();
    clearOutcome();
    draft_.reset();
    conversation_ = conversation;
    messages.set(mapped(services_.conversations.messages(conversation), [](const AIMessage& stored) {
        return Message{
            .role = fromRawValue<Role>(stored.role).value_or(Role::assistant),
            .text = stored.content,
            .sources = AnswerSource::decode(stored.sourceJSON.value_or("")),
        };
    }));
    if (!messages->empty())
        sources.set(messages->back().sources);
}

void AssistantViewModel::rememberLastAnswer(bool isPrivate) {
    const auto last = std::ranges::find(messages->rbegin(), messages->rend(), Role::assistant, &Message::role);
    if (last == messages->rend())
        return;
    saves_.spawn(remember(last->text, isPrivate || last->isPrivate));
}

void AssistantViewModel::insertPrompt(std::string_view text) {
    input.set(Text::isBlank(input.get()) ? std::string(text) : Text::join({input.get(), text}, "\n\n"));
}

void AssistantViewModel::expandShortcut() {
    if (auto expansion = SlashShortcut::expand(input.get(), savedPrompts()))
        input.set(std::move(*expansion));
}

std::vector<std::string> AssistantViewModel::shortcutSuggestions() const {
    if (!input->starts_with('/'))
        return {};
    return firstOf(SlashShortcut::suggestions(input.get(), savedPrompts()), mostShortcutSuggestions);
}

Task<> AssistantViewModel::perform(AssistantRequest request, Task<std::vector<SourcePage>> pages) {
    const AnsweringContext context{
        .request = request,
        .llm = services_.llm,
        .settings = services_.settings,
        .originalPages = services_.originalPages,
        .rag = services_.rag,
        .translator = translator,
        .progressLabel = progressLabel,
        .streamingText = streamingText,
    };
    try {
        request.pages = co_await pages;
        if (auto result = co_await answer(context); !Text::isBlank(result.text))
            commit(std::move(result), request);
    } catch (const std::exception& error) {
        if (!isCancellation(error))
            errorMessage.set(error.what());
    }
    becomeIdle();
}

Task<> AssistantViewModel::remember(std::string answer, bool isPrivate) {
    const auto key = Text::replaceAll(Text::prefix(answer, memoryKeyLength), "\n", " ");
    try {
        co_await services_.memory.save(
            {.key = key.empty() ? "Saved answer" : key, .value = answer, .isPrivate = isPrivate});
    } catch (const std::exception& error) {
        errorMessage.set(error.what());
    }
}

void AssistantViewModel::commit(AssistantAnswer answer, const AssistantRequest& request) {
    const auto withoutEcho = AnswerEcho::stripped(answer.text, request.question);
    const std::string text(Text::isBlank(withoutEcho) ? answer.text : withoutEcho);
    const auto* page = request.pages.empty() ? nullptr : &request.pages.front().content;
    for (auto& source : answer.sources)
        source.isPrivate = request.isPrivate;

    append({.role = Role::assistant, .text = text, .sources = answer.sources, .isPrivate = request.isPrivate});
    sources.set(std::move(answer.sources));
    sourceNotice.set(Text::join(answer.notices, " "));
    followUps.set(FollowUps::chips(text, page));

    // Last, so that the answer stands even if this throws.
    if (request.action == PageAIAction::createNotes && page) {
        services_.notes.create(
            {.title = "Notes — " + page->title, .markdown = text, .sourceURL = page->url, .sourceTitle = page->title});
    }
}

void AssistantViewModel::append(Message message) {
    if (draft_ && message.role == Role::user && !message.isPrivate) {
        conversation_ = services_.conversations.create(std::move(draft_->title), draft_->url, draft_->isPrivate);
        draft_.reset();
    }
    services_.conversations.append(conversation_, {
                                                      .role = message.role,
                                                      .content = message.text,
                                                      .location = services_.llm.activeLocation.get(),
                                                      .modelName = services_.llm.activeModelName.get(),
                                                      .sources = message.sources,
                                                      .isPrivate = message.isPrivate,
                                                  });
    messages.update([&](auto& list) { list.push_back(std::move(message)); });
}

void AssistantViewModel::clearOutcome() {
    sources.set({});
    sourceNotice.set("");
    followUps.set({});
    errorMessage.set("");
}

void AssistantViewModel::becomeIdle() {
    isWorking.set(false);
    progressLabel.set("");
    streamingText.set("");
}

std::vector<ChatTurn> AssistantViewModel::history(bool isPrivate) const {
    std::vector<ChatTurn> turns;
    for (const auto& message : messages.get()) {
        if (isPrivate || !message.isPrivate)
            turns.push_back({message.role, message.text});
    }
    return turns;
}

std::vector<SavedPrompt> AssistantViewModel::savedPrompts() const {
    try {
        return services_.savedPrompts.all();
    } catch (const DatabaseError&) {
        return {};
    }
}

} // namespace Harnwick
