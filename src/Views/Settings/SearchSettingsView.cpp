#include "Environment/AppEnvironment.h"
#include "Features/SearchEngines/SearchCatalog.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Views/Search/VeltroseSearchSettingsView.h"
#include "Views/Settings/SettingsPanes.h"

namespace Harnwick {

using namespace UI;

namespace {

constexpr std::string_view veltroseID = "veltrose";

Choices engineChoices(Setting<std::string>& engine) {
    std::vector<std::string> ids;
    std::vector<std::string> names;
    for (const auto& provider : SearchCatalog::all()) {
        ids.push_back(provider.id);
        names.push_back(provider.displayName);
    }
    ids.emplace_back(SearchCatalog::customID);
    names.emplace_back("Custom");
    const auto title = [ids, names](const std::string& id) { return names[std::ranges::find(ids, id) - ids.begin()]; };
    return choicesOf(Binding<std::string>(engine), ids, title);
}

/// The token is only written when the user stores it; a failure keeps the typed text and says why.
View KagiTokenRows(KagiAuthService& kagi) {
    const auto token = makeState<std::string>();
    const auto message = makeState<std::string>();
    const auto tasks = makeTasks();
    const auto store = [=, &kagi] {
        tasks->spawn([](KagiAuthService& kagi, std::string text, Binding<std::string> message) -> Task<> {
            try {
                co_await kagi.setToken(text);
                message.set(Text::isBlank(text) ? "Kagi token removed." : "Kagi token stored in the keyring.");
            } catch (const std::exception& error) {
                message.set(error.what());
            }
        }(kagi, token.get(), message));
    };
    return VStack(0, {FieldRow("Kagi session token (optional)", token, {.isSecret = true, .isLiteral = true}),
                      HStack(12, {Button("Store Kagi token", store), Footnote(message).expandWidth()}).margin(8, 12)})
        .keep(tasks)
        .task([token, &kagi]() -> Task<> {
            try {
                token.set((co_await kagi.storedToken()).value_or(""));
            } catch (const std::exception&) {
                token.set("");
            }
        });
}

} // namespace

View SearchSettingsView(AppEnvironment& env) {
    auto& settings = env.settings;
    const auto is = [&settings](std::string_view id) {
        return [&settings, id] { return *settings.searchEngineID == id; };
    };
    const auto openLink = [&env](const URL& url) {
        env.tabs.newTab(std::nullopt, url);
        env.showSettings.set(false);
    };
    return Form(
        "Search",
        {Section(
             "",
             {Picker("Search engine", engineChoices(settings.searchEngineID)),
              FieldRow("Search address", settings.customSearchTemplate, {.isLiteral = true})
                  .visible(is(SearchCatalog::customID)),
              Link("Veltrose Search options (API key, lenses, answers)",
                   [&env, openLink] {
                       return VeltroseSearchSettingsView(env.settings, env.veltroseSearch.preferences, openLink);
                   })
                  .visible(is(veltroseID)),
              Footnote("Veltrose Search is Veltrose's own results page: Brave Search's index with your key or "
                       "DuckDuckGo without one, re-ranked by your lenses on this device, with a Discussions view, your "
                       "own pages and an on-device cited answer.")
                  .visible(is(veltroseID)),
              Toggle("DuckDuckGo HTML lite (fewer scripts on results)", settings.duckDuckGoHTMLSearch),
              Toggle("Force DuckDuckGo in Private Mode", settings.duckDuckGoInPrivateMode),
              Footnote("Click the microphone in the address bar to speak a search. Voice search uses only speech "
                       "recognition on this computer. If unavailable, you can type your search.")},
             "A custom address must contain {query}, which is replaced by what you search for."),
         Section("Kagi", {KagiTokenRows(env.process.kagi)}),
         Footnote(fmt::format("Search uses the engine’s website only. Queries are not sent to an AI server. Bangs like "
                              "!w, !gi, !n, !ddgh, !sp, and !brave work from the address bar. A Kagi token is appended "
                              "only to {} search URLs.",
                              KagiAuthService::domain))});
}

} // namespace Harnwick
