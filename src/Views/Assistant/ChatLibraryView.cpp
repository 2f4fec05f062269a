#include "Environment/AppEnvironment.h"
#include "Platform/Async/MainLoop.h"
#include "Platform/Text/Calendar.h"
#include "Platform/UI/UI.h"
#include "Views/Assistant/AssistantLibraryViews.h"
#include "Views/Roadmap/FeatureStatusBanner.h"

namespace Harnwick {

using namespace UI;

namespace {

struct ChatLibraryState {
    Binding<std::string> query = makeState<std::string>();
    Binding<std::vector<AIConversation>> items = makeState<std::vector<AIConversation>>();
    /// The sentence of the last load that failed, until one succeeds.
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

View ChatRow(AppEnvironment& env, const ChatLibraryState& state, const AIConversation& chat) {
    auto& library = env.ai.chatLibrary;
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
            try {
                library.remove(chat);
            } catch (const std::exception&) {
                // The chat stays, and so does its pin: the list shows what the store still holds.
            }
            reload(library, state);
        });
    };
    const auto lines = VStack(2, {Label(chat.title, {.lines = 1}),
                                  Label(Calendar::format(chat.updatedAt, "yMdjm")).style("caption dim-label")})
                           .align(Align::fill, Align::center);
    const auto mark = Icon(Symbol("pin.fill")).style("accent").visible(isPinned).align(Align::end, Align::center);
    const auto pin = Button([isPinned] { return isPinned() ? "Unpin" : "Pin"; }, togglePin)
                         .style("flat")
                         .spokenAs([isPinned, title = chat.title] { return (isPinned() ? "Unpin " : "Pin ") + title; })
                         .align(Align::end, Align::center);
    const auto content = HStack(6, {lines.expandWidth(), mark, pin,
                                    IconButton("Delete", Symbol("trash"), remove)
                                        .spokenAs("Delete " + chat.title)
                                        .align(Align::end, Align::center)})
                             .margin(8, 12);
    return CustomRow([isPinned, title = chat.title] { return isPinned() ? title + ", pinned" : title; }, content,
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
    // The sentence of a failed load stands under the field, in sight however long the list is.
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
