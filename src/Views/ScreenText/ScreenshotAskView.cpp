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

/// What the screen is reading, while it reads: one request at a time, since recognition can take a minute on a busy
/// computer, and a second one would only slow the first.
using Busy = Binding<std::string>;

/// Empties `busy` however the task ends, also when the screen closes first.
struct BusyScope {
    Busy busy;
    BusyScope(Busy busy, std::string doing) : busy(std::move(busy)) { this->busy.set(std::move(doing)); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    ~BusyScope() { busy.set(""); }
};

Task<std::string> readText(AppEnvironment& env, Bytes picture) {
    return env.library.vision.describe(std::move(picture));
}

Task<std::string> readChart(AppEnvironment& env, Bytes picture) {
    return env.library.chartVision.describe(std::move(picture));
}

Task<> read(AppEnvironment& env, Reading reading, std::string doing, Binding<std::string> message, Busy busy) {
    const BusyScope scope(busy, std::move(doing));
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
Task<> ask(AppEnvironment& env, Binding<std::string> message, Busy busy) {
    std::optional<BusyScope> scope(std::in_place, busy, "Reading the text on the page…");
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
    scope.reset();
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
    const auto busy = makeState<std::string>();
    const auto tasks = makeTasks();
    const auto idle = [busy] { return busy.get().empty(); };
    const auto start = [tasks, busy](std::function<Task<>()> work) {
        return [tasks, busy, work = std::move(work)] {
            if (busy.get().empty())
                tasks->spawn(work());
        };
    };
    return Form("Ask About Screen",
                {FeatureStatusBanner("p3.vision"),
                 Section("", {Button("Read text on the visible page", start([&env, message, busy] {
                                         return read(env, readText, "Reading the text on the page…", message, busy);
                                     }))
                                  .enabled(idle),
                              Button("Ask local AI about the screenshot text",
                                     start([&env, message, busy] { return ask(env, message, busy); }))
                                  .enabled(idle),
                              Button("Read a chart from the visible page", start([&env, message, busy] {
                                         return read(env, readChart, "Reading the chart on the page…", message, busy);
                                     }))
                                  .enabled(idle)}),
                 HStack(8, {Spinner(), Footnote(busy)}).margin(0, 12).visible([idle] { return !idle(); }),
                 Footnote("Images stay on-device. OCR runs on this computer. Nothing is uploaded unless you later opt "
                          "into cloud vision."),
                 Label(message, {.isSelectable = true}).style("caption").visible([message] {
                     return !message.get().empty();
                 })})
        .keep(tasks);
}

} // namespace Harnwick
