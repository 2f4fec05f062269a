#include "Views/Voice/VoiceInterfaceView.h"

#include "Core/Persistence/AppDirectories.h"
#include "Environment/AppEnvironment.h"
#include "Platform/Async/Background.h"
#include "Platform/UI/UI.h"
#include "Views/Roadmap/FeatureStatusBanner.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

/// Summarises the selected tab's page, as it reads now or else as it was last read. Without a tab it does nothing.
Task<> summarizeSelectedTab(AppEnvironment& env) {
    const auto tab = env.tabs.selectedTab();
    if (!tab)
        co_return;
    std::optional<PageContent> content;
    try {
        content = co_await env.tabs.extractContent(tab);
    } catch (const std::exception&) {
    }
    std::vector<SourcePage> pages;
    if (content)
        pages.push_back({std::move(*content), tab->id});
    env.startConversationIfNone();
    env.ai.assistant.run(std::move(pages), tab->isPrivate || *env.tabs.isPrivateWindow, PageAIAction::summarize);
}

constexpr auto speechModelOffer = "More accurate (whisper-small, 488 MB) hears more words right; quicker "
                                  "(whisper-base, 148 MB) answers sooner on a slow computer.";

/// What the picker offers, and which of its models are on this computer, with the way to the one that is not.
std::string speechModelNote(bool hasSmall, bool hasBase) {
    using enum SpeechModelChoice;
    const auto offer = std::string(speechModelOffer);
    if (hasSmall && hasBase)
        return offer + " Both are installed.";
    if (!hasSmall && !hasBase)
        return offer + " Neither is installed, so spoken input is unavailable: run scripts/setup-models speech "
                       "speech-small in Harnwick's source folder and install it again.";
    const auto installed = VoiceServices::nameOf(hasSmall ? accurate : quick);
    const auto missing = VoiceServices::nameOf(hasSmall ? quick : accurate);
    return fmt::format("{} Only {} is installed, and it hears you whichever is chosen. To install {}, run "
                       "scripts/setup-models {} in Harnwick's source folder and install it again, or put {}.bin in {}.",
                       offer, installed, missing, hasSmall ? "speech" : "speech-small", missing,
                       AppDirectories::models().string());
}

/// Fills in the note once the models folder has answered, which on a drive that stalls may take long: until then the
/// note tells only what is offered.
Task<> lookForSpeechModels(Binding<std::string> note) {
    const auto [hasSmall, hasBase] = co_await background([] {
        return std::pair(VoiceServices::isInstalled(SpeechModelChoice::accurate),
                         VoiceServices::isInstalled(SpeechModelChoice::quick));
    });
    note.set(speechModelNote(hasSmall, hasBase));
}

/// Starts what the command asks for and says so at once.
void apply(AppEnvironment& env, VoiceCommand command, const std::string& spoken, Binding<std::string> message) {
    switch (command) {
    case VoiceCommand::summarize:
        env.showAssistant.set(true);
        // Not the screen's: the summary goes on when the screen closes.
        env.voice.tasks.spawn(summarizeSelectedTab(env));
        message.set("Summarize");
        break;
    case VoiceCommand::search:
        env.focusAddressBar.set(true);
        message.set("Type a search in the address bar");
        break;
    case VoiceCommand::compare:
        env.showTabs.set(true);
        message.set("Select tabs to compare");
        break;
    case VoiceCommand::newTab:
        env.tabs.newTab();
        message.set("New tab");
        break;
    case VoiceCommand::privateTab:
        env.tabs.newTab(true);
        message.set("Private tab");
        break;
    case VoiceCommand::assistant:
        env.showAssistant.set(true);
        message.set("Assistant");
        break;
    case VoiceCommand::unknown: message.set(spoken.empty() ? "No command yet." : "No matching command."); break;
    }
}

Task<> listen(AppEnvironment& env, Binding<std::string> spoken, Binding<std::string> message, Binding<bool> listening) {
    const ScopeExit done([listening] { listening.set(false); });
    try {
        auto transcript = co_await env.voice.liveVoice.listen();
        spoken.set(transcript);
        apply(env, VoiceInterface::interpret(transcript), transcript, message);
    } catch (const ListeningCancelled&) {
        message.set("Listening stopped.");
    } catch (const std::exception& error) {
        message.set(error.what());
    }
}

/// The newest answer of the assistant, or the words that say there is none.
std::string lastAnswer(const AppEnvironment& env) {
    const auto& messages = *env.ai.assistant.messages;
    for (auto message = messages.rbegin(); message != messages.rend(); ++message) {
        if (message->role == ChatTurn::Role::assistant)
            return message->text;
    }
    return "No answer yet.";
}

} // namespace

View VoiceInterfaceView(AppEnvironment& env) {
    const auto spoken = makeState<std::string>();
    const auto message = makeState<std::string>();
    const auto listening = makeState(false);
    const auto tasks = makeTasks();
    const auto note = makeState<std::string>(speechModelOffer);
    const auto looking = makeTasks();
    looking->spawn(lookForSpeechModels(note));
    auto& liveVoice = env.voice.liveVoice;
    return Form("Voice",
                {FeatureStatusBanner("p3.voice"),
                 Section("",
                         {TextField("Type a command if the mic is unavailable", spoken),
                          Button("Run command",
                                 [&env, spoken, message] {
                                     apply(env, VoiceInterface::interpret(spoken.get()), spoken.get(), message);
                                 }),
                          Button([listening] { return listening.get() ? "Stop listening" : "Listen"; },
                                 [&env, &liveVoice, tasks, spoken, message, listening] {
                                     if (listening.get()) {
                                         liveVoice.finishListening();
                                         return;
                                     }
                                     listening.set(true);
                                     message.set("Listening…");
                                     // Cancelled with the screen, which ends the capture as cancelled.
                                     tasks->replace(listen(env, spoken, message, listening));
                                 })
                              .enabled([&liveVoice, listening] { return listening.get() || !liveVoice.isListening(); }),
                          Button("Speak last assistant answer", [&env] { env.voice.voice.speak(lastAnswer(env)); })}),
                 Section("", {Picker("Speech model", choicesOf(env.settings.speechModel), note)}),
                 Footnote("Speech is recognised and spoken on this computer only. If that is unavailable, type your "
                          "command. Commands map to existing browser actions. The microphone is never required to type "
                          "a command."),
                 Label(message, {.isSelectable = true}).visible([message] { return !message.get().empty(); })})
        .keep(tasks)
        .keep(looking);
}

} // namespace Harnwick
