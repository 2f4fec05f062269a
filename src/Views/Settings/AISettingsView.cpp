#include "Environment/AppEnvironment.h"
#include "Platform/UI/UI.h"
#include "Views/Settings/SettingsPanes.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

View AISettingsView(AppEnvironment& env) {
    auto& settings = env.settings;
    const auto tokens = [&settings] { return fmt::format("Max response {} tokens", *settings.maxResponseTokens); };
    return Form(
        "AI",
        {Section("Where it runs",
                 {Picker("Default AI mode", choicesOf(settings.executionMode)),
                  Picker("Cloud policy", choicesOf(settings.cloudPolicy))},
                 "Default is Never Use Cloud. Webpage contents are not sent off-device unless you change this and "
                 "confirm."),
         Section("Answers",
                 {Picker("Performance", choicesOf(settings.performanceMode)),
                  Row("Temperature", {.trailing = {Slider("Temperature", settings.temperature,
                                                          {.minimum = 0, .maximum = 1, .step = 0.01})
                                                       .minimumSize({.width = 180})}}),
                  Stepper(tokens, settings.maxResponseTokens, {.minimum = 128, .maximum = 4096, .step = 128})}),
         Section("What the assistant may use",
                 {Toggle("Allow AI to use other open tabs", settings.crossTabAccess),
                  Toggle("Allow AI to use history", settings.historyAccessForAI),
                  Toggle("Allow AI to read downloads", settings.downloadAccessForAI),
                  Toggle("Allow website interaction tools", settings.websiteInteraction),
                  Toggle("Ask Veltrose in the text selection menu", settings.selectionMenuAI)},
                 "Select text on a page, then right-click: Explain, Summarize, Translate, Define, Fact check or Save "
                 "as note run with the selection as the only evidence. Organize Tabs (Local AI menu, Ctrl+K) sends "
                 "open tab titles and sites to the same model; private tabs are never included."),
         Section("Browse & act", {Picker("Agent permission", choicesOf(settings.agentPermissionLevel))},
                 "Level 1 reads, searches and navigates without asking. Level 2 adds clicking and typing, which ask "
                 "first or run under a 10-minute task grant. Submit, purchase, post, delete and account actions always "
                 "ask; CAPTCHA solving and downloads are never automatic.")});
}

} // namespace Harnwick
