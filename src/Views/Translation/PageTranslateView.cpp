#include "Views/Translation/PageTranslateView.h"

#include "Core/Utilities/HarnwickError.h"
#include "Environment/AppEnvironment.h"
#include "Features/Translation/PageTranslateService.h"
#include "Platform/Language/Language.h"
#include "Platform/Text/Calendar.h"
#include "Platform/UI/UI.h"
#include "Views/Roadmap/FeatureStatusBanner.h"

namespace Harnwick {

using namespace UI;

namespace {

/// What a run writes, only where it ends: an earlier translation stays above a later message.
struct RunOutcome {
    Binding<std::optional<TranslatedPage>> result;
    Binding<std::string> message;
};

Task<> translate(AppEnvironment& env, std::string language, RunOutcome outcome) {
    const auto tab = env.tabs.selectedTab();
    if (!tab) {
        outcome.message.set("No tab.");
        co_return;
    }
    auto page = co_await env.tabs.extractContent(tab);
    if (!page)
        page = tab->extractedContent.get();
    if (!page) {
        outcome.message.set("Nothing to translate.");
        co_return;
    }
    try {
        outcome.result.set(co_await env.translation.translate.translate(std::move(*page), std::move(language)));
        outcome.message.set("");
    } catch (const std::exception& error) {
        // A run that a question of the assistant stopped shows nothing.
        const auto* known = dynamic_cast<const HarnwickError*>(&error);
        if (!known || known->kind() != HarnwickError::Kind::cancelled)
            outcome.message.set(error.what());
    }
}

View TextSection(std::string_view title, Live<std::string> text) {
    return Section(std::string(title), {Label(std::move(text), {.isSelectable = true}).style("caption").margin(8, 12)});
}

} // namespace

View PageTranslateView(AppEnvironment& env) {
    const RunOutcome outcome{makeState<std::optional<TranslatedPage>>(), makeState<std::string>()};
    const auto language =
        makeState<std::string>(Language::canonical(Calendar::languageCode()).value_or(std::string("en")));
    const auto languages = PageTranslateService::offeredLanguages(language.get());
    const auto result = outcome.result;
    const auto hasResult = [result] { return result.get().has_value(); };
    const auto field = [result](std::string TranslatedPage::* member) {
        return [result, member] { return result.get() ? *result.get().*member : std::string(); };
    };
    return Form("Translate Page",
                {FeatureStatusBanner("p5.translatePage"),
                 Section("", {Picker("Target language", choicesOf(language, languages,
                                                                  [](const std::string& code) {
                                                                      return Language::englishName(code).value_or(code);
                                                                  })),
                              // A run is not the screen's: it goes on when the screen closes, until the window does.
                              Button("Translate reader text on-device",
                                     [&env, outcome, language] {
                                         env.translation.runs.spawn(translate(env, language.get(), outcome));
                                     })}),
                 TextSection("Original", field(&TranslatedPage::original)).visible(hasResult),
                 TextSection("Translation", field(&TranslatedPage::translated)).visible(hasResult),
                 Footnote(field(&TranslatedPage::note), {.isSelectable = true}),
                 Label(outcome.message, {.isSelectable = true}).style("caption").visible([message = outcome.message] {
                     return !message.get().empty();
                 })});
}

} // namespace Harnwick
