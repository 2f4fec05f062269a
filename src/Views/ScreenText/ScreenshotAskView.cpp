#include "Views/ScreenText/ScreenshotAskView.h"

#include "Environment/AppEnvironment.h"
#include "Platform/UI/UI.h"
#include "Views/Roadmap/FeatureStatusBanner.h"

namespace Harnwick {

using namespace UI;

namespace {

constexpr auto nothingToCapture = "Nothing to capture.";

/// What the selected tab shows, at full size, with the tab; none without a tab or a picture.
Task<std::optional<std::pair<TabManager::Tab, Bytes>>> capture(AppEnvironment& env) {
    const auto tab = env.tabs.selectedTab();
    if (!tab)
        co_return std::nullopt;
    auto picture = co_await env.tabs.capturePNG(tab);
    if (!picture)
        co_return std::nullopt;
    co_return std::pair{tab, std::move(*picture)};
}

using Reading = Task<std::string> (*)(AppEnvironment&, Bytes);

Task<std::string> readText(AppEnvironment& env, Bytes picture) {
    return env.library.vision.describe(std::move(picture));
}

Task<std::string> readChart(AppEnvironment& env, Bytes picture) {
    return env.library.chartVision.describe(std::move(picture));
}

Task<> read(AppEnvironment& env, Reading reading, Binding<std::string> message) {
    auto captured = co_await capture(env);
    if (!captured) {
        message.set(nothingToCapture);
        co_return;
    }
    try {
        message.set(co_await reading(env, std::move(captured->second)));
    } catch (const std::exception& error) {
        message.set(error.what());
    }
}

/// Hands the recognised text to the assistant as the only page. When recognition fails, it says why and asks nothing.
Task<> ask(AppEnvironment& env, Binding<std::string> message) {
    auto captured = co_await capture(env);
    if (!captured)
        co_return;
    const auto& tab = captured->first;
    std::string text;
    try {
        text = co_await env.library.vision.ocr(std::move(captured->second));
    } catch (const std::exception& error) {
        message.set(error.what());
        co_return;
    }
    PageContent page{.title = *tab->title, .url = tab->url->value_or(URL("about:blank")), .readerText = text};
    if (env.tabs.selectedTab())
        env.startConversationIfNone();
    env.ai.assistant.input.set("Answer using only the on-device OCR text.");
    env.showAssistant.set(true);
    env.ai.assistant.run(std::vector{SourcePage{std::move(page), tab->id}}, tab->isPrivate || *env.tabs.isPrivateWindow,
                         PageAIAction::askAboutPage);
}

} // namespace

View ScreenshotAskView(AppEnvironment& env) {
    const auto message = makeState<std::string>();
    const auto tasks = makeTasks();
    return Form("Ask About Screen",
                {FeatureStatusBanner("p3.vision"),
                 Section("", {Button("Read text on the visible page",
                                     [&env, tasks, message] { tasks->spawn(read(env, readText, message)); }),
                              Button("Ask local AI about the screenshot text",
                                     [&env, tasks, message] { tasks->spawn(ask(env, message)); }),
                              Button("Read a chart from the visible page",
                                     [&env, tasks, message] { tasks->spawn(read(env, readChart, message)); })}),
                 Footnote("Images stay on-device. OCR runs on this computer. Nothing is uploaded unless you later opt "
                          "into cloud vision."),
                 Label(message, {.isSelectable = true}).style("caption").visible([message] {
                     return !message.get().empty();
                 })})
        .keep(tasks);
}

} // namespace Harnwick
