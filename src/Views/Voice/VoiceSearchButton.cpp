#include "Views/Voice/VoiceSearchButton.h"

#include "Core/Utilities/AppLog.h"
#include "Environment/AppEnvironment.h"
#include "Features/AddressBar/VoiceQueryRouter.h"
#include "Platform/Async/Background.h"
#include "Platform/Text/Localization.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

/// A search heard by another model than the chosen one says which, and why, once the models folder has answered,
/// which on a drive that stalls may be long after the search has gone on.
Task<> sayWhenAnotherModelHeard(SpeechModelChoice chosen) {
    const auto [heard, isInstalled] = co_await background(
        [chosen] { return std::pair(VoiceServices::modelThatHears(chosen), VoiceServices::isInstalled(chosen)); });
    if (!heard || VoiceServices::isOfKind(*heard, chosen))
        co_return;
    const auto name = VoiceServices::nameOf(*heard);
    const auto wanted = VoiceServices::nameOf(chosen);
    showToast(isInstalled ? fmt::format("Heard by {} from your own Models folder, which comes before {}.", name, wanted)
                          : fmt::format("Heard by {}: {} is not installed (Settings, Voice).", name, wanted));
}

Task<> voiceSearch(AppEnvironment& env, std::string place, Binding<bool> listening,
                   Binding<std::optional<std::string>> voiceError) {
    const ScopeExit done([listening] { listening.set(false); });
    // Until the capture ends, the field shows what has been heard.
    const auto partials = observe([&env] { return *env.voice.liveVoice.partialTranscript; },
                                  [&env, listening](const std::string& text) {
                                      if (listening.get() && !text.empty())
                                          env.addressText.set(text);
                                  });
    std::string transcript;
    try {
        transcript = co_await env.voice.liveVoice.listen();
    } catch (const ListeningCancelled&) {
        AppLog::general.info(fmt::format("voice ({}): ended by cancellation", place));
        co_return;
    } catch (const std::exception& error) {
        AppLog::general.info("Operation failed; sensitive error details omitted");
        voiceError.set(error.what());
        co_return;
    }
    AppLog::general.info(fmt::format("voice ({}): heard {} chars", place, Text::count(transcript)));
    const auto text = std::string(Text::trim(transcript));
    if (text.empty())
        co_return;
    env.voice.tasks.spawn(sayWhenAnotherModelHeard(env.settings.speechModel.get()));
    const auto intent = VoiceQueryRouter::route(text);
    if (const auto* query = std::get_if<Intent::AIQuery>(&intent)) {
        env.addressText.set(query->question);
        env.ai.assistant.input.set(query->question);
        env.showAssistant.set(true);
        env.askAssistant(query->question);
        co_return;
    }
    env.addressText.set(text);
    env.tabs.submitAddress(text, true);
}

} // namespace

View VoiceSearchButton(AppEnvironment& env, std::string place, Action releaseFocus) {
    const auto listening = makeState(false);
    const auto voiceError = makeState<std::optional<std::string>>();
    const auto tasks = makeTasks();
    auto& liveVoice = env.voice.liveVoice;
    return IconButton([listening] { return tr(listening.get() ? "Stop listening" : "Voice search"); },
                      [listening] { return listening.get() ? Symbol("stop.circle.fill") : Symbol("mic.fill"); },
                      [&env, &liveVoice, place, releaseFocus, listening, voiceError, tasks] {
                          if (listening.get()) {
                              liveVoice.finishListening();
                              return;
                          }
                          releaseFocus();
                          listening.set(true);
                          // Cancelled with the field, which ends the capture as cancelled.
                          tasks->replace(voiceSearch(env, place, listening, voiceError));
                      })
        .styleIf("accent", [listening] { return listening.get(); })
        .styleIf("dim-label", [listening] { return !listening.get(); })
        .enabled([&liveVoice, listening] { return listening.get() || !liveVoice.isListening(); })
        .alert({[voiceError] { return voiceError.get().has_value(); },
                [voiceError](bool shown) {
                    if (!shown)
                        voiceError.set(std::nullopt);
                }},
               [voiceError] { return Alert{.title = "Voice search", .message = voiceError.get().value_or("")}; })
        .keep(tasks);
}

} // namespace Harnwick
