#include "Environment/AppEnvironment.h"
#include "Platform/Async/MainLoop.h"
#include "Platform/Text/Localization.h"
#include "Platform/UI/UI.h"
#include "Views/Assistant/AssistantLibraryViews.h"
#include "Views/Roadmap/FeatureStatusBanner.h"

namespace Harnwick {

using namespace UI;

namespace {

constexpr int bodyLinesShown = 3;

/// The whole body goes into the composer, never the title, and nothing is sent. The settings window would hide the
/// assistant, so it closes.
void use(AppEnvironment& env, const SavedPrompt& prompt) {
    env.ai.assistant.insertPrompt(prompt.body);
    env.focusAssistant.set(true);
    env.showAssistant.set(true);
    if (*env.showSettings)
        env.showSettings.set(false);
}

View PromptRow(AppEnvironment& env, const SavedPrompt& prompt, const Binding<std::string>& refusal) {
    const auto remove = [&env, prompt, refusal] {
        // The row goes with its button. One that the store keeps stays listed, with the reason beneath the list.
        MainLoop::post([&env, prompt, refusal] {
            try {
                env.ai.savedPrompts.remove(prompt);
                refusal.set("");
            } catch (const std::exception& error) {
                refusal.set(tr("The prompt wasn’t deleted. {}", error.what()));
            }
        });
    };
    const auto lines = VStack(2, {Label(prompt.title, {.lines = 1}),
                                  Label(prompt.body, {.lines = bodyLinesShown}).style("caption dim-label")})
                           .align(Align::fill, Align::center);
    const auto content = HStack(12, {lines.expandWidth(), IconButton("Delete", Symbol("trash"), remove)
                                                              .spokenAs("Delete " + prompt.title)
                                                              .align(Align::end, Align::center)})
                             .margin(8, 12);
    return CustomRow(prompt.title, content, [&env, prompt] { use(env, prompt); })
        .tooltip("Put into the assistant’s composer")
        .onKey([remove](const KeyPress& key) {
            if (key.name != "delete")
                return false;
            remove();
            return true;
        })
        .contextMenu([&env, prompt, remove] {
            return Menu{{.title = "Use in Assistant", .action = [&env, prompt] { use(env, prompt); }},
                        {.title = "Delete", .action = remove}};
        });
}

} // namespace

View SavedPromptsView(AppEnvironment& env) {
    auto& prompts = env.ai.savedPrompts;
    const auto title = makeState<std::string>();
    const auto body = makeState<std::string>();
    // The sentence of the last failed save, which stays until another fails.
    const auto message = makeState<std::string>();
    const auto save = [&prompts, title, body, message] {
        try {
            prompts.save(title(), body());
        } catch (const std::exception& error) {
            message.set(error.what());
            return;
        }
        title.set("");
        body.set("");
    };
    const auto all = [&prompts] {
        try {
            return prompts.all();
        } catch (const std::exception&) {
            return std::vector<SavedPrompt>();
        }
    };
    const auto none = Label("No saved prompts yet.").style("dim-label").visible([all] { return all().empty(); });
    // The sentence of the last failed deletion, until one succeeds.
    const auto refusal = makeState<std::string>();
    const auto rows =
        ForEach(all, [&env, refusal](const SavedPrompt& prompt) { return PromptRow(env, prompt, refusal); });
    // The answer of a save stands under its button, in sight however long the library is.
    return Form(
        "Saved Prompts",
        {Section("", {FeatureStatusBanner("p5.savedPrompts")}),
         Answered(Section("New prompt",
                          // Fields of their own rather than rows, so that a reader hears the one that has
                          // the keys, also when the last prompt's deletion hands them to the first.
                          {TextField("Title", title).margin({8, 12, 0, 12}),
                           TextEditor("Prompt body (your words, not webpage text)", body, 3, 10).margin(8, 12),
                           ButtonRow("Save", save, Symbol("square.and.arrow.down"))}),
                  message),
         Answered(Section("Library", {none, rows},
                          "Saved prompts are authored by you. Webpage text is never stored here automatically."),
                  refusal)});
}

} // namespace Harnwick
