#include "Environment/AppEnvironment.h"
#include "Platform/Async/MainLoop.h"
#include "Platform/Text/Calendar.h"
#include "Platform/Text/Localization.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Views/Assistant/AssistantLibraryViews.h"
#include "Views/Roadmap/FeatureStatusBanner.h"

namespace Harnwick {

using namespace UI;

namespace {

struct ChatLibraryState {
    Binding<std::string> query = makeState<std::string>();
    Binding<std::vector<AIConversation>> items = makeState<std::vector<AIConversation>>();
    /// The sentence of the last load or deletion that failed, until a load succeeds.
    Binding<std::string> message = makeState<std::string>();
};

/// A failure keeps the rows shown before it.
void reload(ChatLibraryService& library, const ChatLibraryState& state) {
    try {
        state.items.set(library.conversations(state.query.get()));
        state.message.set("");
    } catch (const std::exception& error) {
        state.message.set(error.what());
    }
}

/// Stops any task of the agent first, so that its steps do not go on in the chat that was open. The settings window
/// would hide the assistant, so it closes.
void open(AppEnvironment& env, const AIConversation& chat) {
    env.agent.runner.reset();
    env.ai.assistant.open(chat);
    env.showAssistant.set(true);
    if (*env.showSettings)
        env.showSettings.set(false);
}

/// The first question of a chat, on one line and cut where it is long.
std::string firstQuestion(AppEnvironment& env, const AIConversation& chat) {
    constexpr std::size_t longest = 60;
    for (const auto& message : env.ai.conversations.messages(chat)) {
        if (message.role != rawValue(ChatTurn::Role::user))
            continue;
        auto line = std::string(Text::trim(message.content));
        std::ranges::replace(line, '\n', ' ');
        return Text::isLongerThan(line, longest) ? std::string(Text::prefix(line, longest)) + "…" : line;
    }
    return {};
}

/// What a row and its buttons are called: the chat's title, and where another listed chat has the same title, what was
/// asked in it, or else when it was last used.
std::string distinctName(const ChatLibraryState& state, const AIConversation& chat, const std::string& question) {
    const auto& items = state.items.get();
    const auto isShared = std::ranges::any_of(
        items, [&](const AIConversation& other) { return other.id != chat.id && other.title == chat.title; });
    if (!isShared)
        return chat.title;
    return chat.title + ", " + (question.empty() ? Calendar::format(chat.updatedAt, "yMdjms") : question);
}

View ChatRow(AppEnvironment& env, const ChatLibraryState& state, const AIConversation& chat) {
    auto& library = env.ai.chatLibrary;
    const auto question = firstQuestion(env, chat);
    const auto name = [state, chat, question] { return distinctName(state, chat, question); };
    const auto isPinned = [&library, chat] { return library.isPinned(chat); };
    // Each changes what the row stands in, so it waits until the row's own event is over.
    const auto togglePin = [&library, state, chat] {
        MainLoop::post([&library, state, chat] {
            library.setPinned(chat, !library.isPinned(chat));
            reload(library, state);
        });
    };
    const auto remove = [&library, state, chat] {
        MainLoop::post([&library, state, chat] {
            std::string refusal;
            try {
                library.remove(chat);
            } catch (const std::exception& error) {
                // The chat stays, and so does its pin: the list shows what the store still holds.
                refusal = tr("The chat wasn’t deleted. {}", error.what());
            }
            reload(library, state);
            if (!refusal.empty())
                state.message.set(refusal);
        });
    };
    const auto when = Calendar::format(chat.updatedAt, "yMdjm");
    const auto lines =
        VStack(2, {Label(chat.title, {.lines = 1}),
                   Label(question.empty() ? when : when + " · " + question, {.lines = 1}).style("caption dim-label")})
            .align(Align::fill, Align::center);
    const auto mark = Icon(Symbol("pin.fill")).style("accent").visible(isPinned).align(Align::end, Align::center);
    const auto pin = Button([isPinned] { return isPinned() ? "Unpin" : "Pin"; }, togglePin)
                         .style("flat")
                         .spokenAs([isPinned, name] { return (isPinned() ? "Unpin " : "Pin ") + name(); })
                         .align(Align::end, Align::center);
    const auto content = HStack(6, {lines.expandWidth(), mark, pin,
                                    IconButton("Delete", Symbol("trash"), remove)
                                        .spokenAs([name] { return "Delete " + name(); })
                                        .align(Align::end, Align::center)})
                             .margin(8, 12);
    return CustomRow([isPinned, name] { return isPinned() ? name() + ", pinned" : name(); }, content,
                     [&env, chat] { open(env, chat); })
        .tooltip("Open in the assistant")
        .onKey([remove](const KeyPress& key) {
            if (key.name != "delete")
                return false;
            remove();
            return true;
        })
        .contextMenu([&env, chat, isPinned, togglePin, remove] {
            return Menu{{.title = "Open in Assistant", .action = [&env, chat] { open(env, chat); }},
                        {.title = isPinned() ? "Unpin" : "Pin", .action = togglePin},
                        {.title = "Delete", .action = remove}};
        });
}

} // namespace

View ChatLibraryView(AppEnvironment& env) {
    auto& library = env.ai.chatLibrary;
    const ChatLibraryState state;
    const auto rows =
        ForEach(state.items, [&env, state](const AIConversation& chat) { return ChatRow(env, state, chat); });
    const auto isEmpty = [state] { return state.items.get().empty(); };
    // The sentence of a failed load or deletion stands under the field, in sight however long the list is.
    return Form("Chat Library",
                {Section("", {FeatureStatusBanner("p5.chatLibrary")}),
                 Answered(SearchField("Search chats", state.query), state.message),
                 Label("No saved chats. Private chats never appear.").style("dim-label").visible(isEmpty),
                 Section("", {rows}, "Private chats will never be listed.")})
        .onAppear([&library, state] { reload(library, state); })
        .keep(onChange([state] { return state.query.get(); },
                       [&library, state](const std::string&) { reload(library, state); }));
}

} // namespace Harnwick
