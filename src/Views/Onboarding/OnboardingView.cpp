#include "Views/Onboarding/OnboardingView.h"

#include "Environment/AppEnvironment.h"
#include "Features/SearchEngines/SearchCatalog.h"
#include "Platform/UI/UI.h"
#include "Views/Onboarding/Resources.h"
#include "Views/Shared/Appearance.h"

namespace Harnwick {

using namespace UI;

namespace {

constexpr int pageCount = 6;

View Title(const std::string& text) {
    return Label(text).style("title-1");
}

View Secondary(const std::string& text) {
    return Label(text).style("dim-label");
}

View Page(Children content, int spacing = 14) {
    return Scroll(VStack(spacing, std::move(content)).margin(28).maximumWidth(560).align(Align::fill, Align::start));
}

View WelcomePage() {
    return VStack(18, {Spacer(), NimbrelMark(128), Label("Veltrose", {.isCentered = true}).style("title-1"),
                       Label("A privacy-first browser with an on-device assistant.", {.isCentered = true})
                           .style("title-3 dim-label"),
                       Spacer()})
        .margin(28);
}

View PromisePage() {
    return Page({Title("Privacy promise"),
                 Label("Browsing history, page contents, chats, embeddings, and memory stay on this device unless you "
                       "explicitly choose otherwise."),
                 Secondary("HTTPS-Only, ad blocking, tracker blocking, and tracking-parameter stripping are on by "
                           "default. DuckDuckGo is the default search engine. This browser does not include a VPN or "
                           "any network tunnel, and it does not hide your IP address."),
                 Secondary("This is not anonymity. Sites you visit still see your connection. Private Mode reduces "
                           "local traces; it does not hide you from the network.")});
}

View SearchPage(SettingsStore& settings) {
    std::vector<View> rows;
    for (const auto& provider : SearchCatalog::all()) {
        rows.push_back(ChoiceRow(provider.displayName,
                                 [&settings, id = provider.id] { return *settings.searchEngineID == id; },
                                 {.action = [&settings, id = provider.id] { settings.searchEngineID.set(id); }}));
    }
    // As high as its rows where the window has room, else it scrolls between the title and the note, which both stay
    // in sight above the page dots.
    const auto list = Scroll(Section("", {std::move(rows)}).margin({2, 4, 2, 4}), {.fitsContentUpTo = 1000});
    return VStack(12, {Title("Choose a search engine"), list,
                       Secondary("Search queries go to that website, not to an AI company. DuckDuckGo is recommended. "
                                 "Address-bar bangs such as !w and !ddgh work regardless of this choice.")})
        .margin(28)
        .maximumWidth(560)
        .align(Align::fill, Align::start);
}

std::string sizeOf(const CatalogModel& model) {
    return model.fileSizeLabel();
}

void confirmDownload(AppEnvironment& env, const CatalogModel& model) {
    const auto download = [&env, model] {
        // Chosen before the download starts, whatever comes of it.
        env.settings.defaultModelID.set(model.id);
        env.ai.modelManager.startDownload(model, &env.networkLog);
    };
    showAlert({.title = "Download local model?",
               .message = model.name + " needs about " + sizeOf(model) +
                          " of storage. It downloads from Hugging Face using your internet connection. You can keep "
                          "browsing while it downloads.",
               .buttons = {
                   {.title = "Cancel", .role = AlertButton::Role::cancel},
                   {.title = "Download " + sizeOf(model), .action = download, .role = AlertButton::Role::suggested}}});
}

View ModelCard(AppEnvironment& env, const CatalogModel& model) {
    auto& downloader = env.ai.modelManager.downloader;
    const auto isSelected = [&env, id = model.id] { return *env.settings.defaultModelID == id; };
    const auto progress = [&downloader, id = model.id] { return downloader.status(id).progress; };
    const auto status = [&downloader, id = model.id] {
        if (downloader.isChecking(id))
            return "Verifying…";
        return downloader.isReady(id) ? "Installed" : "Click to select and download from Hugging Face";
    };
    const auto warning = [&env, isSelected] {
        return isSelected() ? env.ai.modelManager.lastWarning->value_or("") : "";
    };
    const auto check = Icon([isSelected] {
                           return isSelected() ? Symbol("checkmark.circle.fill") : Symbol("circle");
                       }).styleIf("accent", isSelected);
    const auto content = VStack(8, {HStack(8, {Heading(model.name).expandWidth(), check}),
                                    Footnote(fmt::format("Hugging Face GGUF · {} · {} · {} · {}", model.parameters,
                                                         model.quantization, sizeOf(model), model.license)),
                                    HStack(12, {Label(status).style("caption-heading accent"),
                                                ProgressBar([progress] {
                                                    return progress().value_or(0);
                                                }).visible([progress] {
                                                      return progress() && *progress() < 1;
                                                  }).expandWidth()}),
                                    ErrorText(warning)})
                             .margin(14);
    const auto tasks = makeTasks();
    // A model whose file is still being read is chosen once the answer is known.
    const auto choose = [&env, model, tasks] {
        tasks->replace([&env, model]() -> Task<> {
            auto& downloader = env.ai.modelManager.downloader;
            co_await downloader.checked(model.id);
            if (!downloader.isReady(model.id))
                co_return confirmDownload(env, model);
            env.settings.defaultModelID.set(model.id);
        });
    };
    return CustomButton(model.name, content, choose)
        .style("card model-card")
        .styleIf("selected-card", isSelected)
        .keep(tasks);
}

/// Simulated answers, for a look at the assistant before any download.
View DemoCard(AppEnvironment& env) {
    const auto isSelected = [&env] { return *env.settings.defaultModelID == MockLLMProvider::id; };
    const auto check = Icon([isSelected] {
                           return isSelected() ? Symbol("checkmark.circle.fill") : Symbol("circle");
                       }).styleIf("accent", isSelected);
    const auto title = "Demo (no model)";
    const auto content = VStack(8, {HStack(8, {Heading(title).expandWidth(), check}),
                                    Footnote("Explore the assistant UI. Answers are simulated, not a local model.")})
                             .margin(14);
    const auto choose = [&env] {
        env.settings.defaultModelID.set(std::string(MockLLMProvider::id));
        env.ai.llm.refreshActiveDescriptor();
    };
    return CustomButton(title, content, choose).style("card model-card").styleIf("selected-card", isSelected);
}

View ModelPage(AppEnvironment& env) {
    env.ai.modelManager.downloader.refresh();
    std::vector<View> cards;
    for (const auto& model : ModelCatalog::items())
        cards.push_back(ModelCard(env, model));
    cards.push_back(DemoCard(env));
    // The list scrolls in the space that it has, so that the title stays and no card slides under the page dots.
    const auto list = Scroll(VStack(10, {std::move(cards)}).margin({4, 4, 16, 4})).expandHeight().style("model-list");
    return VStack(14, {Title("Choose an assistant"),
                       Secondary("Download a local model for the assistant. Downloads are optional; you can set up "
                                 "your assistant later."),
                       list})
        .margin({28, 24, 0, 24})
        .maximumWidth(560);
}

View PermissionsPage(SettingsStore& settings) {
    return Page(
        {Title("AI permissions"),
         Section("", {Toggle("Allow AI to read the current page", {[] { return true; }, [](bool) {}}).enabled(false),
                      Toggle("Save AI chats", settings.saveAIChats),
                      Toggle("Allow local memory (off by default)", settings.allowMemory)}),
         Secondary("Website interaction and cloud AI stay off.")},
        12);
}

View DonePage() {
    return Page({Title("Try it"),
                 Label("Your start page is ready. Type a web address or search, then use Ask AI to summarize or ask "
                       "about a page once your assistant is ready."),
                 Secondary("Tips live in Settings → Tips. Private Mode is not anonymity. Cloud AI stays off until you "
                           "change Never Use Cloud.")});
}

} // namespace

View OnboardingView(AppEnvironment& env) {
    useStyleSheet(Resources::Onboarding_css());
    const auto page = makeState(0);
    const auto finish = [&env] {
        env.settings.hasCompletedOnboarding.set(true);
        env.showOnboarding.set(false);
    };
    const auto back =
        Button("Back", [page] { page.set(page.get() - 1); }).style("plain").visible([page] { return page.get() > 0; });
    const auto forward = Button([page] { return page.get() < pageCount - 1 ? "Continue" : "Start browsing"; },
                                [page, finish] {
                                    if (page.get() < pageCount - 1)
                                        page.set(page.get() + 1);
                                    else
                                        finish();
                                })
                             .style("prominent");
    const auto pages = Pages(page, {WelcomePage(), PromisePage(), SearchPage(env.settings), ModelPage(env),
                                    PermissionsPage(env.settings), DonePage()});
    const auto canvas = [&env] {
        return *env.settings.appearance == AppearanceMode::oled ? "background: black;" : "background: @canvas;";
    };
    return VStack(0,
                  {HeaderBar({.trailing = {Button("Set up later", finish).identifier("skipOnboarding")}}).style("flat"),
                   pages.expand().spokenAs([page] { return fmt::format("Page {} of {}", page.get() + 1, pageCount); }),
                   HStack(12, {back, Spacer(), forward}).margin({20, 24, 20, 24})})
        .css(canvas);
}

View WithOnboarding(AppEnvironment& env, ViewBuilder browser) {
    return VStack(0, {Switch([&env] { return *env.showOnboarding; },
                             [&env, browser](bool shows) { return shows ? OnboardingView(env) : browser(); })})
        .expand();
}

} // namespace Harnwick
